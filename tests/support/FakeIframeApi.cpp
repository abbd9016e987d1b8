/*
 * Builds the text of the fake player API script, replacing the READY_ON_REQUEST token with a
 * JavaScript boolean: with false the Player constructor makes itself ready on a zero-delay
 * timeout, and with true it waits until the test calls window.fakeYT.becomeReady().
 */
#include "FakeIframeApi.h"

namespace {

// All state lives in the one object exposed as window.fakeYT. becomeReady returns early once
// ready, so a second call never fires onReady again. loadVideoById sets time 0, nextDuration and
// state 1 only after loadDelayMs, so until then the previous video's values show.
const char script[] = R"JS(
(function () {
  var fake = {
    calls: [],
    options: null,
    state: -1,
    time: 0,
    duration: 0,
    nextDuration: 200,
    loadDelayMs: 0,
    stateReads: [],
    ready: false,
    player: null,
    becomeReady: null,
    fail: function (code) {
      fake.options.events.onError({target: fake.player, data: code});
    }
  };
  window.fakeYT = fake;

  function record(name, args) {
    fake.calls.push([name].concat(Array.prototype.slice.call(args)));
  }

  function Player(elementId, options) {
    var self = this;
    fake.player = self;
    fake.options = options;
    fake.calls.push(['Player', elementId, document.getElementById(elementId) !== null]);
    fake.becomeReady = function () {
      if (fake.ready) {
        return;
      }
      self.loadVideoById = function (id) {
        record('loadVideoById', arguments);
        setTimeout(function () {
          fake.time = 0;
          fake.duration = fake.nextDuration;
          fake.state = 1;
        }, fake.loadDelayMs);
      };
      self.getCurrentTime = function () { return fake.time; };
      self.getDuration = function () { return fake.duration; };
      self.getPlayerState = function () {
        fake.stateReads.push(performance.now());
        return fake.state;
      };
      self.seekTo = function (seconds, allowSeekAhead) {
        record('seekTo', arguments);
        fake.time = seconds;
        if (fake.state === 0) {
          fake.state = 1;
        }
      };
      self.playVideo = function () { record('playVideo', arguments); fake.state = 1; };
      self.pauseVideo = function () { record('pauseVideo', arguments); fake.state = 2; };
      fake.ready = true;
      if (options.events && options.events.onReady) {
        options.events.onReady({target: self});
      }
    };
    if (!READY_ON_REQUEST) {
      setTimeout(fake.becomeReady, 0);
    }
  }

  window.YT = {
    Player: Player,
    PlayerState: {UNSTARTED: -1, ENDED: 0, PLAYING: 1, PAUSED: 2, BUFFERING: 3, CUED: 5}
  };
  setTimeout(function () {
    if (typeof window.onYouTubeIframeAPIReady === 'function') {
      window.onYouTubeIframeAPIReady();
    }
  }, 0);
})();
)JS";

} // namespace

QByteArray fakeIframeApiScript(bool readyOnRequest)
{
    QByteArray text(script);
    // The token occurs once in the script, in the constructor's check; replace swaps every
    // occurrence.
    text.replace("READY_ON_REQUEST", readyOnRequest ? "true" : "false");
    return text;
}
