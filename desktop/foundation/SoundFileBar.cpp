/*
 * A five-slot tool bar drives a sound list and a wave player. Each button's trigger goes through
 * ButtonClick with its slot index, which calls play, stop, add or remove. Every command works on
 * files in the Sound folder under the program folder and names them by the list's current text.
 * The list and the wave control are held by guarded pointers, so each command first checks that
 * they still exist. Add and remove stop any playback first, then refill the list through fillList
 * so that it matches the folder.
 */
#include "desktop/foundation/SoundFileBar.h"

#include "common/AppPaths.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlFunctions.h"
#include "platform/WaveControl.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStyle>

#include <cstdio>

SoundFileBar::SoundFileBar(QComboBox* list, WaveControl* wave, const DesktopState& state, QWidget* owner)
    : QToolBar(owner)
    , m_list(list)
    , m_wave(wave)
    , m_state(state)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("tlbrCmbPlayerINC"));
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Each row gives a slot's icon and translation entry. A tip of 0 marks the separator at slot
    // 2, which has no command.
    const struct {
        QStyle::StandardPixmap icon;
        int tip;
    } buttons[] = {
        {QStyle::SP_MediaPlay, 184},
        {QStyle::SP_MediaStop, 183},
        {QStyle::SP_CustomBase, 0},
        {QStyle::SP_FileDialogNewFolder, 210},
        {QStyle::SP_TrashIcon, 640},
    };
    for (int i = 0; i < 5; ++i) {
        QAction* action = nullptr;
        if (buttons[i].tip == 0) {
            action = addSeparator();
        } else {
            action = addAction(style()->standardIcon(buttons[i].icon), QString());
            action->setToolTip(g_sTrans(buttons[i].tip));
            // i is captured by value, so each button reports its own slot to ButtonClick.
            connect(action, &QAction::triggered, this, [this, i] { ButtonClick(i); });
        }
        // The separator is stored too, so m_buttons[i] always matches slot i and the indices that
        // ButtonClick and setCommandsEnabled use.
        m_buttons << action;
    }
}

QString SoundFileBar::soundFolder()
{
    // Built with forward slashes and a trailing one, so a file name can be appended directly.
    return AppPaths::programFolder() + QStringLiteral("/Sound/");
}

void SoundFileBar::fillList(QComboBox* list, const QString& select)
{
    FillFileCombo(list, soundFolder() + QStringLiteral("*.wav"), select);
}

void SoundFileBar::setCommandsEnabled(bool enabled)
{
    for (int i : {0, 1, 3, 4})
        m_buttons[i]->setEnabled(enabled);
}

void SoundFileBar::ButtonClick(int index)
{
    switch (index) {
    case 0:
        play();
        break;
    case 1:
        if (m_wave)
            (void)m_wave->StopPlay();
        break;
    case 3:
        add();
        break;
    case 4:
        remove();
        break;
    default:
        break;
    }
}

void SoundFileBar::play()
{
    // A click while something plays is ignored rather than restarting. The device index is taken
    // from the shared state at the moment of the click.
    if (!m_wave || !m_list || m_wave->IsPlaying() || m_list->currentText().isEmpty())
        return;
    // A file that cannot be played is not the user's concern here: nothing sounds.
    (void)m_wave->PlayFile(soundFolder() + m_list->currentText(), m_state.lSoundDeviceIndex);
}

void SoundFileBar::add()
{
    if (m_wave && m_wave->IsPlaying())
        (void)m_wave->StopPlay();
    // The chosen file is copied into the sound folder and its bare name comes back. The name is
    // empty on cancel or on a failed copy.
    const QString name = AddSoundFile(m_state.services.FileDialogs(), m_owner, soundFolder());
    if (name.isEmpty() || !m_list)
        return;
    fillList(m_list, name);
    // The file added is chosen, as a click on it in the list would choose it.
    if (m_list->currentIndex() >= 0)
        emit m_list->activated(m_list->currentIndex());
}

void SoundFileBar::remove()
{
    if (m_wave && m_wave->IsPlaying())
        (void)m_wave->StopPlay();
    if (!m_list)
        return;
    // The last remaining file is never deleted: entry 840 is shown instead.
    if (m_list->count() == 1) {
        ShowMessage(m_state.services.Dialogs(), g_sTrans(840), false);
        return;
    }
    // With nothing selected there is no file to delete: asking about an empty
    // name would delete the folder's path.
    const QString name = m_list->currentText();
    if (name.isEmpty())
        return;
    // A file still assigned to a contact is kept, and the message names that contact.
    const QString contact = FindContactNameBySound(name);
    if (!contact.isEmpty()) {
        ShowMessage(m_state.services.Dialogs(), ReplacePlaceholder(g_sTrans(842), contact), false);
        return;
    }
    // Only an answer of 6 from the yes/no box goes on to delete.
    if (ShowMessage(m_state.services.Dialogs(), ReplacePlaceholder(g_sTrans(843), name), true) != 6)
        return;
    const QString path = soundFolder() + name;
    // A failed delete is reported only on standard error. The list is refilled either way and
    // selects its first file.
    if (!QFile::remove(path))
        std::fprintf(stderr, "Ringvale: cannot delete %s\n", qPrintable(QDir::toNativeSeparators(path)));
    fillList(m_list, QString());
}

#include "moc_SoundFileBar.cpp"
