#pragma once
// What the face panel tells the screen that showed it. Both are optional: the defaults do nothing,
// as a delegate without them would.

#include <QString>

class FaceViewControllerDelegate {
 public:
  virtual ~FaceViewControllerDelegate() = default;
  // A face was picked: its picture name and its tag.
  virtual void selectImageNameString(const QString& imageName, const QString& shortName) {}
  virtual void faceViewDeleteAction() {}
};
