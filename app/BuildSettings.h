#pragma once

// Settings of the build: the web addresses of the link buttons, the share message's store
// address and the advertising placement. Each can be replaced at configure time by the CMake
// cache variable of its macro's name (cmake -DKESTRELMARK_STORE_PAGE_URL=...), which then
// reaches every target that includes this header; these are the defaults.

#ifndef KESTRELMARK_STORE_PAGE_URL
#define KESTRELMARK_STORE_PAGE_URL "https://play.google.com/store/apps/details?id=com.kestrelmark.app"
#endif
#ifndef KESTRELMARK_STORE_SEARCH_URL
#define KESTRELMARK_STORE_SEARCH_URL "https://play.google.com/store/search?q=Kestrelmark&c=apps"
#endif
#ifndef KESTRELMARK_FACEBOOK_PAGE_URL
#define KESTRELMARK_FACEBOOK_PAGE_URL "https://www.facebook.com/kestrelmark"
#endif
#ifndef KESTRELMARK_TWITTER_PAGE_URL
#define KESTRELMARK_TWITTER_PAGE_URL "https://twitter.com/kestrelmark"
#endif
#ifndef KESTRELMARK_INSTAGRAM_PAGE_URL
#define KESTRELMARK_INSTAGRAM_PAGE_URL "https://www.instagram.com/kestrelmark"
#endif
#ifndef KESTRELMARK_GOOGLE_PLUS_PAGE_URL
#define KESTRELMARK_GOOGLE_PLUS_PAGE_URL "https://plus.google.com/+kestrelmark"
#endif
#ifndef KESTRELMARK_INTERSTITIAL_PLACEMENT_ID
#define KESTRELMARK_INTERSTITIAL_PLACEMENT_ID "104729834105827_210583946120573"
#endif

namespace settings {

inline constexpr const char* storePageUrl = KESTRELMARK_STORE_PAGE_URL;
inline constexpr const char* storeSearchUrl = KESTRELMARK_STORE_SEARCH_URL;
inline constexpr const char* facebookPageUrl = KESTRELMARK_FACEBOOK_PAGE_URL;
inline constexpr const char* twitterPageUrl = KESTRELMARK_TWITTER_PAGE_URL;
inline constexpr const char* instagramPageUrl = KESTRELMARK_INSTAGRAM_PAGE_URL;
inline constexpr const char* googlePlusPageUrl = KESTRELMARK_GOOGLE_PLUS_PAGE_URL;
inline constexpr const char* interstitialPlacementId = KESTRELMARK_INTERSTITIAL_PLACEMENT_ID;

}  // namespace settings
