// The local date and time of a JWT's time claims, shown beside them in the decoded text: the
// codec gives the seconds and where they go, and the window knows the user's time zone.
#pragma once

#include <string>
#include <vector>

#include "forms/pasted_form.h"

// Inserts "  // 2026-12-16 14:30:00（本地时间 UTC+08:00）" at each claim's place in `text`.
void InsertLocalTimes(std::u16string& text, const std::vector<codec::forms::TimeClaim>& claims);
