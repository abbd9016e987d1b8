#pragma once

#include <QByteArray>

// A stand-in for the video site's iframe player API script, to be served at "/iframe_api". It defines
// window.YT.Player; tests drive and inspect it through window.fakeYT:
//   calls           every player call as [name, arguments...] (the constructor as ["Player", elementId,
//                   whether that element exists])
//   options         the options given to the constructor
//   state, time, duration   what the player reports; set them to script a video
//   nextDuration    the duration a loaded video gets (200)
//   loadDelayMs     how long a load keeps the previous video's state before the new one plays (0)
//   stateReads      the times (performance.now()) at which the state was read
//   ready           whether the player has become ready
//   becomeReady()   makes the player ready, when the script was made with readyOnRequest
//   fail(code)      fires the player's error event with that code
// Like the real API, the player offers its methods only once it is ready, and the API announces itself
// with onYouTubeIframeAPIReady after the script has run. A load plays the video at once (state 1 from
// time 0); seekTo on an ended video plays it again; pauseVideo and playVideo set states 2 and 1.
QByteArray fakeIframeApiScript(bool readyOnRequest = false);
