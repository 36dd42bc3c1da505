/*
 * Turns a line mode into a command on the service's command channel. It stops when there is no
 * client or no usable channel, puts the changing-state text in the status panel, and then holds
 * the command back while a call is ringing or connected.
 */
#include "desktop/foundation/mdlModemState.h"

#include "common/ChannelMessages.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"

#include <cstdio>

namespace {

constexpr int kChangingLineState = 813;
constexpr qint32 kStatusPanel = 3;

void sayOnceNoLink(DesktopState& state)
{
    // The flag lives in state, so the message comes once per state, however often a send is tried.
    if (state.bSaidNoServiceLink)
        return;
    state.bSaidNoServiceLink = true;
    std::fprintf(stderr, "No link to the service: line commands are not sent\n");
    std::fflush(stderr);
}

} // namespace

void SendModemState(
    ServiceClient* client, DesktopState& state, qint16 mode, const QString& timeOn, const QString& timeOff)
{
    if (!client) {
        sayOnceNoLink(state);
        return;
    }
    MessageControl& udiOut = client->udiOut;
    // Without the channel nothing happens, not even the status text.
    if (!udiOut.Channel(ChannelNumber::CommandChannel))
        return;
    // Set before the call check, so the panel says the state is changing even when a call holds
    // the command back.
    state.services.MainWindow().SetPanelText(kStatusPanel, g_sTrans(kChangingLineState));
    // The line is not switched under a call that is ringing or connected.
    if (!client->call().isQuiet())
        return;
    if (!udiOut.Channel(ChannelNumber::CommandChannel))
        return;
    switch (mode) {
    case 0:
        udiOut.Send(ChannelMessages::command(MessageName::On));
        break;
    case 1:
        udiOut.Send(ChannelMessages::command(MessageName::Off));
        break;
    case 2:
        // The times go out as given; nothing here checks them.
        udiOut.Send(ChannelMessages::autoMode(timeOn, timeOff));
        break;
    default:
        break;
    }
}
