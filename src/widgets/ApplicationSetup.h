#pragma once

// The program speaks Japanese whatever language the system is set to: Qt's own texts (the
// file, colour and printer dialogs, the overwrite question, the edits' context menus) come
// from Qt's Japanese translation, and Japanese is the default locale of every widget created
// afterwards (the date pickers' calendars). The program's stored and sent texts (data file,
// CSV, mail headers, traces) are built with fixed formats and do not follow the locale, and
// Qt's error texts of files, sockets and pictures, which end in traces, stay in English.
//
// Call once the QApplication exists and before the first window is created. The windows'
// captions are shown as they stand: no application name is appended to them. Returns false
// when Qt's Japanese translation could not be loaded (traced; Qt's texts stay in English).
bool SetUpApplication();
