/*
 * Starts and stops the service as one form. load wires two message endpoints for the process and
 * speech channels, then loads the texts, journal switches and recent-calls list, and starts the
 * web server when remote access is allowed. After that it initialises telephony and, only if that
 * works, builds the line engine, applies the stored line state and reads the sound device. unload
 * takes these down (line engine, web server, speech, endpoints), and m_loaded and m_unloading keep
 * both methods from running twice or inside each other. load's work and both message handlers run
 * inside RunGuarded, each with its own error tag.
 */
#include "service/host/frmMain.h"

#include "common/CallStore.h"
#include "common/ChannelMessages.h"
#include "common/ProductTitle.h"
#include "common/ProgramPath.h"
#include "common/SettingsTable.h"
#include "common/SharedFile.h"
#include "common/SharedUtilities.h"
#include "common/TranslationFile.h"
#include "common/WaveFormats.h"
#include "platform/DeviceLookups.h"
#include "platform/MessageControl.h"
#include "platform/SpeechEngine.h"
#include "platform/TelephonyControl.h"
#include "platform/WaveControl.h"
#include "service/core/CallOptions.h"
#include "service/core/HandlerGuard.h"
#include "service/core/Journal.h"
#include "service/core/ServiceConsole.h"
#include "service/core/ServiceTranslation.h"
#include "service/host/HostLog.h"
#include "service/host/ServiceRoot.h"
#include "service/host/mdlMain.h"
#include "service/line/frmLine.h"

namespace {

// A setting read as a whole number; 0 when missing or not a number.
qint32 wholeNumber(const StoredSetting& setting)
{
    bool ok = false;
    // Trimmed first, so " 1 " gives 1, while "yes" or an empty text leaves ok false and gives 0.
    const qint32 value = SettingText(setting).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Lets an object go once the handler that may be running inside it has
// returned; its parent takes it at the latest.
template<typename T>
void release(T*& object)
{
    if (!object)
        return;
    // Cuts every connection from the object's signals, so nothing it emits while it waits for
    // deletion reaches this form.
    object->disconnect();
    object->deleteLater();
    // Nulls the caller's member, so tests such as if (m_line) see it gone at once and a second
    // release does nothing.
    object = nullptr;
}

} // namespace

// Tapi1 and Wave1 are read through m_root in this list, which works because the header declares
// m_root before them; Wave1 is the root's WavePlayer, not its Wave1.
frmMain::frmMain(std::unique_ptr<ServiceRoot> root, QObject* parent)
    : ServiceMainForm(parent)
    , Reg(RegistryRoutines::forProduct(QString()))
    , m_root(std::move(root))
    , Tapi1(m_root->Tapi1)
    , Wave1(m_root->WavePlayer)
{
    setObjectName(QStringLiteral("frmMain"));
}

Journal& frmMain::journal() const
{
    return m_root->journal;
}

frmMain::~frmMain()
{
    // Does nothing on a form that was never loaded or is already unloading.
    unload();
}

void frmMain::load()
{
    if (m_loaded)
        return;
    // Set before the work, so a second or nested load returns at once, and unload still runs after
    // a load that stopped part-way; unload's own tests skip what was never made.
    m_loaded = true;
    RunGuarded(journal(), QStringLiteral("errForm_Load"), [this] {
        udiProc = new MessageControl(this, m_root->channels);
        uDiTTS = new MessageControl(this, m_root->channels);
        connect(udiProc, &MessageControl::MessageArrived, this, &frmMain::udiProc_MessageArrived);
        connect(uDiTTS, &MessageControl::MessageArrived, this, &frmMain::uDiTTS_MessageArrived);
        udiProc->Channel(ChannelNumber::ProcChannel);
        uDiTTS->Channel(ChannelNumber::TtsChannel);

        Reg = RegistryRoutines::forProduct(QString());
        if (const std::optional<QString> path = TranslationFile::pathFor(SettingText(Setting::Select)))
            LoadServiceTranslation(*path);

        // Borrowed from the root: unload only silences it and forgets the pointer.
        m_tts = m_root->tts;
        m_tts->setObjectName(QStringLiteral("frmTTS"));
        InitWaveFormats();
        // The switches go in before the first journal write, so "Opening" already follows them.
        journal().setSwitches(ReadJournalSwitches());
        journal().WriteSysJournal(
            QStringLiteral("Opening ") + ProductTitle() + QStringLiteral(" Process"), 0, QString());
        listUnlistedCalls();

        LoadWebAccessSettings();
        // Any non-zero number, such as "1" or " 1", starts the web server; "0", empty or
        // non-numeric text leaves it off.
        if (wholeNumber(Setting::chkAllowWWWRemoteAccess) != 0)
            loadWebServer();

        // The web server is already up at this point, so it keeps running when telephony fails.
        const qint32 result = Tapi1->Initialize();
        if (result != LineResult::Ok) {
            // No line engine: the process and speech channels and the web
            // server go on without it.
            journal().WriteSysJournal(
                QStringLiteral("Can't Init Tapi->") + Tapi1->ErrorText(result), 0, QString());
            ServiceConsole::say(
                QStringLiteral("no line: telephony cannot be initialised: ") + Tapi1->ErrorText(result));
            // Leaves only the guarded body: m_line stays null, the debug line reports "not
            // loaded", and the form still counts as loaded.
            return;
        }
        journal().WriteSysJournal(
            QStringLiteral("Init Tapi->") + Tapi1->ErrorText(LineResult::Ok), 0, QString());

        // The daily window goes into m_state before the line engine is built on it and before
        // applyStoredLineState reports it.
        m_state.sTimeOn = SettingText(Setting::txtTimeOn);
        m_state.sTimeOff = SettingText(Setting::txtTimeOff);
        frmLine::Controls controls;
        controls.Tapi1 = Tapi1;
        controls.Wave1 = m_root->Wave1;
        controls.WavePlayer = m_root->WavePlayer;
        controls.MSComm1 = m_root->MSComm1;
        controls.Alert = m_root->Alert;
        controls.Recorder = m_root->Recorder;
        controls.Forwarding = m_root->Forwarding;
        controls.tts = m_tts;
        controls.channels = m_root->channels;
        // The line engine shares this form's m_state and journal; the form is its parent.
        m_line = new frmLine(controls, m_state, journal(), this);
        connect(m_line, &frmLine::lineOpenTried, this, [](bool open, const QString& detail) {
            ServiceConsole::say(open ? QStringLiteral("line opened: ") + detail
                                     : QStringLiteral("line not opened: ") + detail);
        });
        // Form_Load comes before the stored line state, so OpenLine is called on a loaded engine.
        m_line->Form_Load();
        applyStoredLineState();
        // In modem mode the line opens after timer steps; the sound device
        // is read after them, as after a line that opened at once.
        m_line->afterWaits([this] {
            // The only call with replaceZero set, so a stored "0" is replaced at start-up alone.
            RunGuarded(journal(), QStringLiteral("errForm_Load"), [this] { readSoundDevice(true); });
        });
    });
    qCDebug(lcHost) << "frmMain loaded; line engine" << (m_line ? "loaded" : "not loaded");
}

void frmMain::listUnlistedCalls()
{
    // A stop between a call's record and its line (a kill while calls waited
    // on a full disk) leaves the call off the recent-calls list.
    if (ListUnlistedCalls(ReadItemsInLast()) >= 0)
        return;
    const QString text = QStringLiteral("The recent-calls list could not be brought up to date (%1).")
                             .arg(SharedFile::lastWriteFailure());
    ServiceConsole::say(text);
    // Written with -1 and its own tag, apart from the 0-coded start-up entries.
    journal().WriteSysJournal(text, -1, QStringLiteral("ErrAddToLastList"));
}

void frmMain::applyStoredLineState()
{
    const QString stored = SettingText(Setting::cmbLineStat);
    // Only "0" and "2" open the line; "1", an empty text or "02" all fall to the off branch with
    // nLineState 1.
    if (stored == u"0") {
        m_state.nLineState = 0;
        m_line->OpenLine();
    } else if (stored == u"2") {
        // Auto mode is set before OpenLine, so the engine can follow the window from the first
        // opening.
        m_state.bAutoMode = true;
        m_state.nLineState = 2;
        ServiceConsole::say(QStringLiteral("the line follows the daily window %1 to %2 (cmbLineStat \"2\").")
                                .arg(m_state.sTimeOn, m_state.sTimeOff));
        m_line->OpenLine();
    } else {
        m_state.nLineState = 1;
        ServiceConsole::say(QStringLiteral("line not opened: cmbLineStat is \"%1\", the line is off; "
                                           "`ringvale-chan send 308 ON` opens it.")
                                .arg(stored));
    }
}

void frmMain::readSoundDevice(bool replaceZero)
{
    QString name = SettingText(Setting::cmbSoundDev);
    // Example: with "0" stored and device 0 named, that name replaces "0" both here and in the
    // settings.
    if (replaceZero && name == u"0") {
        // Without a readable device 0 the "0" stays, for the next start to try.
        const QString first = GetSoundDeviceName(*Wave1, 0);
        if (!first.isEmpty()) {
            name = first;
            // On a failed write the name still holds for this run, and the next start tries again
            // from "0".
            if (!WriteSetting(Setting::cmbSoundDev, name))
                journal().WriteSysJournal(
                    QStringLiteral("Cannot store the sound device ") + name, 0, QStringLiteral("Form_Load"));
        }
    }
    // Runs on every path; a name that stays "0" is looked up as it stands.
    m_state.lSoundDeviceIndex = FindSoundDeviceIndex(*Wave1, name);
}

void frmMain::unload()
{
    // m_unloading stops a nested call, such as one made while the line engine is closing, from
    // tearing down twice.
    if (!m_loaded || m_unloading)
        return;
    m_unloading = true;
    if (m_line) {
        // The line is closed first, while the speech engine and the endpoints still exist.
        m_line->Form_Unload();
        release(m_line);
    }
    unloadWebServer();
    if (m_tts) {
        // Silent from now on; the root keeps it for a later load.
        m_tts->StopSpeak();
        m_tts = nullptr;
    }
    // The endpoints may be inside the handler that asked for this unload.
    release(udiProc);
    release(uDiTTS);
    // Both flags are cleared before unloaded is emitted, so its listeners see isLoaded() false and
    // a later load can run.
    m_loaded = false;
    m_unloading = false;
    qCDebug(lcHost) << "frmMain unloaded";
    Q_EMIT unloaded();
}

void frmMain::LoadWebAccessSettings()
{
    // The global scope picks the free function of the same name, not this member.
    Web = ::LoadWebAccessSettings();
}

void frmMain::loadWebServer()
{
    // Starting twice does nothing; OpenWeb therefore unloads first, so new settings take effect.
    if (m_http)
        return;
    m_http = m_root->makeWebServer(this);
    m_http->setObjectName(QStringLiteral("frmHTTP"));
    m_http->start(Web);
    // The address a person opens; the server listens on every address.
    if (m_http->serverPort() == 0) {
        ServiceConsole::say(QStringLiteral("no web page: cannot listen on port %1: %2")
                                .arg(Web.RCWWWPort)
                                .arg(m_http->listenError()));
    } else if (Web.RCWWWProtect == 1 && Web.RCWWWPass.isEmpty()) {
        // The server admits nobody then: saying "password asked" would send
        // the person to look for one.
        ServiceConsole::say(QStringLiteral("web page closed: no password is set"));
    } else {
        ServiceConsole::say(
            QStringLiteral("web page at http://localhost:%1/ (every address; %2)")
                .arg(m_http->serverPort())
                .arg(Web.RCWWWProtect == 1
                        ? QStringLiteral("user name %1, password asked").arg(Web.RCWWWUserName)
                        : QStringLiteral("no password asked")));
    }
}

void frmMain::unloadWebServer()
{
    if (!m_http)
        return;
    m_http->stop();
    release(m_http);
}

void frmMain::storeRemoteAccess(bool allowed)
{
    // Stored as "1" or "0", which wholeNumber reads back at the next load.
    const QString value = allowed ? QStringLiteral("1") : QStringLiteral("0");
    if (!WriteSetting(Setting::chkAllowWWWRemoteAccess, value))
        journal().WriteSysJournal(QStringLiteral("Cannot store chkAllowWWWRemoteAccess ") + value, 0,
            QStringLiteral("udiProc_MessageArrived"));
}

void frmMain::udiProc_MessageArrived(const QString& text)
{
    RunGuarded(journal(), QStringLiteral("ErrudiProc_MessageArrived"), [this, &text] {
        // Commands that arrive before load, after unload or while unloading are dropped.
        if (!m_loaded || m_unloading)
            return;
        const std::optional<ChannelMessages::ProcCommand> command = ChannelMessages::parseProcCommand(text);
        if (!command)
            return;
        switch (*command) {
        case ChannelMessages::ProcCommand::Off:
            break;
        case ChannelMessages::ProcCommand::Unload:
            // Only emits: the run loop connects this signal to its end request, and the unload
            // runs from there.
            Q_EMIT unloadRequested();
            break;
        case ChannelMessages::ProcCommand::GetSoundIndex:
            // Passed false, so a stored "0" stays as it is and is looked up unchanged.
            readSoundDevice(false);
            break;
        case ChannelMessages::ProcCommand::OpenWeb:
            // Stopped, re-read and restarted, so an open server picks up changed settings.
            unloadWebServer();
            LoadWebAccessSettings();
            loadWebServer();
            storeRemoteAccess(true);
            break;
        case ChannelMessages::ProcCommand::CloseWeb:
            unloadWebServer();
            storeRemoteAccess(false);
            break;
        }
    });
}

std::optional<QString> frmMain::MakeWavePath(const QString& fileName)
{
    // Example: "hello.wav" passes, while "", "..", "a/b.wav" and "a\b.wav" are refused.
    const bool plain = !fileName.isEmpty() && fileName != u"." && fileName != u".."
        && !fileName.contains(u'/') && !fileName.contains(u'\\');
    if (!plain)
        return std::nullopt;
    // ProgramPath refuses control characters as well.
    return ProgramPath::toNative(QString(QStringLiteral("\\Sound\\") + fileName));
}

void frmMain::uDiTTS_MessageArrived(const QString& text)
{
    RunGuarded(journal(), QStringLiteral("ErruDiTTS_MessageArrived"), [this, &text] {
        // Without a speech engine, before load or after unload, every speech command is dropped.
        if (!m_tts || m_unloading)
            return;
        // A command with too few lines, or a number that is not one, is ignored.
        const std::optional<ChannelMessages::TtsCommand> command = ChannelMessages::parseTtsCommand(text);
        if (!command)
            return;
        using Kind = ChannelMessages::TtsCommand::Kind;
        switch (command->kind) {
        case Kind::TestTTSSay:
            // The voice and rate are set before the text is spoken.
            m_tts->TTSSetVoice(command->voiceIndex);
            m_tts->SetRate(command->rate);
            // The device index is the one readSoundDevice last worked out from cmbSoundDev.
            m_tts->SpeakIt(command->textToSay, m_state.lSoundDeviceIndex);
            break;
        case Kind::Say:
            m_tts->SpeakIt(command->textToSay, m_state.lSoundDeviceIndex);
            break;
        case Kind::StopSay:
            m_tts->StopSpeak();
            break;
        case Kind::MakeWave:
            // The desktop never sends it: a file may be written only into the
            // sound folder, never wherever a message says.
            if (const std::optional<QString> path = MakeWavePath(command->waveFile)) {
                // The engine is handed only a path under the program folder's Sound folder.
                m_tts->SaveTextToWav(command->textToSay, *path, m_state.lSoundDeviceIndex);
            } else {
                journal().WriteSysJournal(
                    QStringLiteral("MakeWave refused: not a plain file name: ") + command->waveFile, 0,
                    QStringLiteral("uDiTTS_MessageArrived"));
            }
            break;
        }
    });
}

#include "moc_frmMain.cpp"
