// The capture button's entry away from X11: it tells the user instead of capturing.

#include <gtest/gtest.h>

#include "CaptureWindow.h"
#include "RecordingDoubles.h"
#include "VQScreenCapture.h"

TEST(ScreenCaptureEntry, WithoutAnX11SessionTellsTheUserAndCapturesNothing) {
  RecordingAlertService alerts;
  VQAlertService::setCurrent(&alerts);
  EXPECT_FALSE(VQScreenCapture::available());
  EXPECT_FALSE(VQScreenCapture::start());
  EXPECT_FALSE(CaptureWindow::shareInsatnce().isVisible());
  EXPECT_EQ(alerts.texts(), QStringList{CaptureWindow::unavailableText()});
}
