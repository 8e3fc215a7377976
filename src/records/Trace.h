#pragma once

#include <QLoggingCategory>

// The program's traces (progress and caught failures) go to this category on stderr.
Q_DECLARE_LOGGING_CATEGORY(lcTallyport)
