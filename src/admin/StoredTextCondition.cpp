/*
 * Both the condition text and each field are put in the code page's stored form and upper-cased,
 * so matching is a substring test; unencodable text matches nothing.
 */
#include "admin/StoredTextCondition.h"

#include "records/CodePage932.h"

TStoredTextCondition::TStoredTextCondition(const QString& text)
{
    if (CodePage932::CanEncode(text))
        FText = CodePage932::StoredForm(text).toUpper();
}

bool TStoredTextCondition::Matches(const QString& field) const
{
    return CanMatch() && !field.isEmpty() && MatchesStored(CodePage932::StoredForm(field));
}

bool TStoredTextCondition::MatchesStored(const QString& storedField) const
{
    return CanMatch() && !storedField.isEmpty() && storedField.toUpper().contains(FText);
}
