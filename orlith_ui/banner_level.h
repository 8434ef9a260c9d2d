#pragma once
// How a banner reads: its colours and how long it stays (banner.h). Apart from the banner host,
// so that code which only raises banners need not see it.

namespace orlith {

enum class BannerLevel { info, success, warning, error };

}  // namespace orlith
