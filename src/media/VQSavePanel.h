#pragma once
// The save panel of the image viewers: asks where to save, as a sheet on a window, and answers
// later (never a modal loop). The real panel is a window-modal QFileDialog; tests install their own.

#include <QString>

#include <functional>

class QWidget;

class VQSavePanel {
 public:
  virtual ~VQSavePanel() = default;
  // done gets the chosen path, or a null text when the user cancelled.
  virtual void beginSheet(QWidget* window, const QString& suggestedName, std::function<void(const QString& path)> done) = 0;

  static VQSavePanel& current();
  static void setCurrent(VQSavePanel* panel);  // nullptr restores the file dialog
};
