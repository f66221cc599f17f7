#pragma once

#include "materials/grid/LORTabMenuThumbnailView.h"

namespace lumora {

// The grid of the illustrations pane (grid type 3): the materials in the order their list gives, never
// re-sorted; Return, a double click or the pane's apply button posts "ApplyIllust" with the selected
// items, and a drag carries them under "IllustThumbnailDragging".
// Names show their extension when the user chose so ("ThumbnailsInfo" "FileExtension"), and a
// folder dropped on the grid becomes the pane's folder.
class LORIllustThumbnailView : public LORTabMenuThumbnailView {
    Q_OBJECT
public:
    explicit LORIllustThumbnailView(QWidget* parent = nullptr);
    ~LORIllustThumbnailView() override;

    QString draggingType() const override { return QStringLiteral("IllustThumbnailDragging"); }
    void apply() override;
    QString infoString(const BaseThumbnailItem& item) const override;
    // Re-reads the extension choice and redraws.
    void handleChangeValueFromShow();
    // The first dropped name when it is an existing folder; "" otherwise.
    static QString droppedFolder(const QStringList& paths);

protected:
    bool keepsListOrder() const override { return true; }
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool _isFileExtension = false;
};

} // namespace lumora
