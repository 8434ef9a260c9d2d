#include "engine/gestures/hit_test.h"
