// The HTTP records; their readers and writers live beside this file.
#include "http_exec/records.h"
