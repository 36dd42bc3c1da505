/*
 * Stands in for the dialog provider in tests. Each call records its request in the matching list,
 * then returns the next scripted answer from the front of that list. Tests fill the answer lists
 * before acting and read the request lists afterwards. An empty list gives a cancelled file
 * dialog, an unchanged colour dialog or a default message-box code.
 */
#pragma once

#include "desktop/foundation/DialogProvider.h"

#include <QList>

// The dialogs as a test scripts them: each request is kept, each answer
// taken in order; with no answer left a dialog is cancelled.
class ScriptedDialogs : public DialogProvider {
public:
    static FileDialogResult choose(const QString& path, int filterIndex = 1)
    {
        return FileDialogResult{true, path, filterIndex};
    }

    FileDialogResult fileDialog(const FileDialogRequest& request) override
    {
        fileRequests << request;
        return fileAnswers.isEmpty() ? FileDialogResult{} : fileAnswers.takeFirst();
    }
    ColorDialogResult colorDialog(const ColorDialogRequest& request) override
    {
        colorRequests << request;
        if (colorAnswers.isEmpty())
            return ColorDialogResult{false, QColor(), request.customColors};
        return colorAnswers.takeFirst();
    }
    qint16 messageBox(const MessageBoxRequest& request) override
    {
        messageRequests << request;
        // With nothing scripted, a yes/no box returns 7 and any other box returns 1; each scripted
        // code is used once and removed.
        return messageAnswers.isEmpty() ? qint16(request.yesNo ? 7 : 1) : messageAnswers.takeFirst();
    }

    QList<FileDialogResult> fileAnswers;
    QList<ColorDialogResult> colorAnswers;
    QList<qint16> messageAnswers;
    QList<FileDialogRequest> fileRequests;
    QList<ColorDialogRequest> colorRequests;
    QList<MessageBoxRequest> messageRequests;
};
