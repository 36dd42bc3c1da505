/*
 * Records each call made on the caller pop-up as a line of its log and keeps the program's one
 * pop-up pointer. CurrentCallerPopUp hands out the installed pop-up, or a MissingPopUp when
 * SetCallerPopUp has installed none or installed nullptr.
 */
#include "desktop/settings/CallerPopUp.h"

#include <cstdio>

namespace {

// Logs like RecordedPopUp and also writes one notice to stderr, on its first Display only.
class MissingPopUp final : public RecordedPopUp {
public:
    void Display() override
    {
        RecordedPopUp::Display();
        if (m_said)
            return;
        m_said = true;
        std::fprintf(stderr, "Ringvale: the caller pop-up is not part of this program yet\n");
        std::fflush(stderr);
    }

private:
    bool m_said = false;
};

// A function-local static, so the pointer starts null until a caller installs one.
CallerPopUp*& installedPopUp()
{
    static CallerPopUp* popUp = nullptr;
    return popUp;
}

} // namespace

void RecordedPopUp::Load()
{
    log << QStringLiteral("load");
    loaded = true;
}

void RecordedPopUp::Unload()
{
    log << QStringLiteral("unload");
    loaded = false;
}

void RecordedPopUp::SetCallerName(const QString& text)
{
    log << QStringLiteral("name ") + text;
}

void RecordedPopUp::SetCallerNumber(const QString& text)
{
    log << QStringLiteral("number ") + text;
}

void RecordedPopUp::SetContact(const QString& text)
{
    log << QStringLiteral("contact ") + text;
}

void RecordedPopUp::SetPicture(const QString& path)
{
    log << QStringLiteral("picture ") + path;
}

void RecordedPopUp::SetTitle(const QString& title)
{
    log << QStringLiteral("title ") + title;
}

void RecordedPopUp::Display()
{
    // Each Display logs the members it would use, with the bools written as 0 or 1.
    log << QStringLiteral("display faster=%1 animate=%2 close=%3 after=%4 test=%5")
               .arg(lAnimateFaster)
               .arg(int(bAnimate))
               .arg(int(bClose))
               .arg(lCloseAfter)
               .arg(int(bTest));
}

CallerPopUp& CurrentCallerPopUp()
{
    static MissingPopUp standIn;
    CallerPopUp* popUp = installedPopUp();
    return popUp ? *popUp : standIn;
}

void SetCallerPopUp(CallerPopUp* popUp)
{
    installedPopUp() = popUp;
}
