// The module's entry point, which the program looks up after opening it.
#include "platform/record/module/Recording.h"

const platform::record::Module* QuorinRecordModule()
{
    return &platform::record::RecorderModule();
}
