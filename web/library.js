// JavaScript that SDL2's browser audio calls from emscripten's own library
// (autoResumeAudioContext to start the sound on the first touch, dynCall
// for its callbacks) but that this emscripten links only when asked.
mergeInto(LibraryManager.library, {
  truck_js_deps__deps: ["$autoResumeAudioContext", "$dynCall"],
  truck_js_deps: function() {},
});
