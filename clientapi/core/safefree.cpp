// Freeing memory that may be absent.
#include "internal.h"

#include <stdlib.h>

void FreeMemory(void *pointer)
{
    if (pointer)
        free(pointer);
}
