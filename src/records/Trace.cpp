/*
 * Defines the logging category "tallyport" that every program trace uses.
 */
#include "records/Trace.h"

Q_LOGGING_CATEGORY(lcTallyport, "tallyport")
