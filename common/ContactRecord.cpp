/*
 * Maps a contact onto a fixed-size byte record. kContactLayout gives each member a name, a byte
 * offset and a width, and FixedRecord's generic clear, encode and decode walk that one table. So
 * construction, toBytes and fromBytes always agree on where each field lies.
 */
#include "common/ContactRecord.h"

namespace {

using ContactField = RecordField<ContactRecord>;

// Offsets and widths are in bytes, in record order, and each field starts where the previous one
// ends. For example, CallerName sits at 96 = 32 + 64, and Notes ends the record at 770 + 1024 =
// 1794. Changing a width moves every later offset, so records stored under the old table would be
// read at the wrong places.
constexpr std::array<ContactField, 27> kContactLayout{{
    {"ContactName", 0, 32, &ContactRecord::ContactName},
    {"PictureFile", 32, 64, &ContactRecord::PictureFile},
    {"CallerName", 96, 40, &ContactRecord::CallerName},
    {"CallerNumber", 136, 40, &ContactRecord::CallerNumber},
    {"CallHandling", 176, 1, &ContactRecord::CallHandling},
    {"AnswerEnabled", 177, 1, &ContactRecord::AnswerEnabled},
    {"Reserved7", 178, 1, &ContactRecord::Reserved7},
    {"GreetingFile", 179, 64, &ContactRecord::GreetingFile},
    {"AnswerRings", 243, 2, &ContactRecord::AnswerRings},
    {"AnswerBeep", 245, 1, &ContactRecord::AnswerBeep},
    {"EmergencyMark", 246, 1, &ContactRecord::EmergencyMark},
    {"EventsMode", 247, 1, &ContactRecord::EventsMode},
    {"ShowLineControl", 248, 1, &ContactRecord::ShowLineControl},
    {"ShowCallDetails", 249, 1, &ContactRecord::ShowCallDetails},
    {"DisplayStyle", 250, 1, &ContactRecord::DisplayStyle},
    {"PlayCallSound", 251, 1, &ContactRecord::PlayCallSound},
    {"SoundFile", 252, 64, &ContactRecord::SoundFile},
    {"SayText", 316, 1, &ContactRecord::SayText},
    {"SpeechText", 317, 128, &ContactRecord::SpeechText},
    {"ActionsMode", 445, 1, &ContactRecord::ActionsMode},
    {"ForwardToMail", 446, 1, &ContactRecord::ForwardToMail},
    {"MailAction", 447, 1, &ContactRecord::MailAction},
    {"MailTo", 448, 64, &ContactRecord::MailTo},
    {"ForwardToApp", 512, 1, &ContactRecord::ForwardToApp},
    {"AppAction", 513, 1, &ContactRecord::AppAction},
    {"AppCommand", 514, 256, &ContactRecord::AppCommand},
    {"Notes", 770, 1024, &ContactRecord::Notes},
}};
// Compile-time check of the table against ContactRecord::Size: an edit that breaks it stops the
// build instead of producing misplaced fields at run time.
static_assert(FixedRecord::isContiguous(kContactLayout, ContactRecord::Size));

} // namespace

ContactRecord::ContactRecord()
{
    FixedRecord::clear(*this, kContactLayout);
}

const std::array<RecordField<ContactRecord>, 27>& ContactRecord::layout()
{
    return kContactLayout;
}

QByteArray ContactRecord::toBytes() const
{
    // The same table drives fromBytes, so a record written here reads back field by field.
    return FixedRecord::encode(*this, kContactLayout, Size);
}

ContactRecord ContactRecord::fromBytes(QByteArrayView bytes)
{
    if (bytes.size() != Size)
        return ContactRecord(); // never a partial record: every field unset
    return FixedRecord::decode(bytes, kContactLayout);
}
