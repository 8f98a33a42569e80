// The parsed ClientHello of a server connection and its collected
// extensions: the records of received hellos.
#pragma once

#include "ssl/statem/hello_records.h"
