#pragma once

#include <QString>

namespace lumora {

// One alert or question of the file dialogs, as text-table keys: the title, the message (may be
// empty), the default button and, for questions, the alternate button.
struct KROOpenSaveAlert {
    QString title;
    QString message;
    QString defaultButton;
    QString alternateButton;

    bool isQuestion() const { return !alternateButton.isEmpty(); }

    static KROOpenSaveAlert warning(const QString& messageKey)
    {
        return {QStringLiteral("STR_COMMON_WARNING_TITLE"), messageKey, QStringLiteral("STR_COMMON_OK_BTN"), {}};
    }
    // A name with characters no file name may hold.
    static KROOpenSaveAlert badName()
    {
        return warning(QStringLiteral("STR_FILE_CREATE_FOLDER_WARNING_SPECIAL_TEKENS"));
    }
    static KROOpenSaveAlert noFile() { return {QStringLiteral("STR_FILE_TITL_WARNIG_FILE"), {}, QStringLiteral("OK"), {}}; }
    static KROOpenSaveAlert invalidFolder()
    {
        return {QStringLiteral("STR_FILE_TITL_WARNING_INVALID_FOLDER_PATH"), {}, QStringLiteral("OK"), {}};
    }
    static KROOpenSaveAlert overwrite()
    {
        return {QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE"), QStringLiteral("STR_FILE_OVERWRITE_WARNING_MSG"),
                QStringLiteral("STR_FILE_OVERWRITE_WARNING_OK_BTN"),
                QStringLiteral("STR_FILE_OVERWRITE_WARNING_CANCEL_BTN")};
    }
    static KROOpenSaveAlert folderExists()
    {
        return {QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE"), QStringLiteral("STR_JPEG_CREATE_OVERWRITE_MESSAGE"),
                QStringLiteral("STR_FILE_OVERWRITE_WARNING_OK_BTN"),
                QStringLiteral("STR_FILE_OVERWRITE_WARNING_CANCEL_BTN")};
    }
    static KROOpenSaveAlert folderNotMade()
    {
        return {QStringLiteral("STR_JPEG_CREATE_CREATE_FOLDER_WARNING"), {}, QStringLiteral("STR_COMMON_OK_BTN"), {}};
    }
    static KROOpenSaveAlert noWatermark()
    {
        return {QStringLiteral("STR_FILE_TEMPLATE_WARNING_WATERMARK"), {}, QStringLiteral("OK"), {}};
    }
};

} // namespace lumora
