#pragma once

#include <QtGlobal>

// One call as a row of a call list: the main window's list (13 columns) or
// the search window's results (12). Columns count from 1, as the grid's do.
namespace CallColumn {
inline constexpr qint32 Emergency = 1;
inline constexpr qint32 Flag = 2;
inline constexpr qint32 Type = 3; // hidden: Length and the type image
inline constexpr qint32 Caller = 4;
inline constexpr qint32 When = 5;
inline constexpr qint32 Description = 6;
inline constexpr qint32 FileName = 7; // "MSGFILE"
inline constexpr qint32 Folder = 8; // "MSGPATH"
inline constexpr qint32 Index = 9; // "INDEX"
inline constexpr qint32 Note = 10; // "body", the row text
inline constexpr qint32 CallerName = 11;
inline constexpr qint32 CallerNumber = 12;
inline constexpr qint32 SortDate = 13; // main list only
} // namespace CallColumn

enum class CallGrid { Main, Search };

// The call lists' image list, by position.
namespace CallImage {
inline constexpr qint32 BlankPage = 0;
inline constexpr qint32 FlagOutline = 1;
inline constexpr qint32 BlackExclamation = 2;
inline constexpr qint32 Flag = 3;
inline constexpr qint32 Emergency = 4;
inline constexpr qint32 TriangleUp = 5;
inline constexpr qint32 TriangleDown = 6;
inline constexpr qint32 EnvelopeClosed = 7; // unread voice message
inline constexpr qint32 EnvelopeOpen = 8; // read voice message
inline constexpr qint32 SpeakerRight = 9; // recorded incoming call
inline constexpr qint32 SpeakerLeft = 10; // recorded dialled call
inline constexpr qint32 Count = 11;
} // namespace CallImage
