// Freeing memory that may be absent.
#include "callframe.h"

#include <stdlib.h>

void FreeMemory(void *pointer)
{
    if (pointer)
        free(pointer);
}
