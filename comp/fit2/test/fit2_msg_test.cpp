#include <gtest/gtest.h>

#include "fit2_msg.h"
#include "kvtest.h"
