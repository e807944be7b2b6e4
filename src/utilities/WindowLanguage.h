#pragma once
#include "i18n/Multilanguage.h"

// Gives a utility window its localization component (unless it already has
// one) and translates it now. Development runs write the window's missing
// keys into the installed language file.
inline TMultilanguage* AttachWindowLanguage(QWidget* window)
{
    TMultilanguage* ml = TMultilanguage::Of(window);
    if (!ml)
        ml = new TMultilanguage(window);
    ml->setAutoGenIniFile(true);
    ml->setActive(true);
    return ml;
}
