/*
 * Asks for a save path with a file dialog that stays open while the main loop runs on, and reports
 * the choice through a callback. Two dialog signals feed that callback, and a shared flag keeps it
 * to one answer per dialog.
 */
#include "VQSavePanel.h"

#include <QFileDialog>
#include <QPointer>

#include "VQPaths.h"

namespace {
class DialogSavePanel : public VQSavePanel {
 public:
  void beginSheet(QWidget* window, const QString& suggestedName, std::function<void(const QString&)> done) override {
    auto* dialog = new QFileDialog(window);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // An existing file is refused by the save itself, which tells the user why.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDirectory(VQPaths::picturesOrHome());
    dialog->selectFile(suggestedName);
    // Shared because each lambda holds its own copy of its captures; a plain bool set in one would
    // not be seen in the other.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
      *answered = true;
      done(path);
    });
    // finished comes after an accepted dialog as well as a cancelled one, so without the flag a
    // chosen path would be followed by a null one.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
      if (!*answered) done(QString());
    });
    dialog->open();
  }
};
DialogSavePanel dialogPanel;
VQSavePanel* installed = nullptr;
}  // namespace

VQSavePanel& VQSavePanel::current() { return installed ? *installed : dialogPanel; }
void VQSavePanel::setCurrent(VQSavePanel* panel) { installed = panel; }
