// Under node the game sees the real environment (HOME, XDG_DATA_HOME, QM_* settings), as the
// native binary does; emscripten would otherwise give it a made-up one.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var k in process.env) ENV[k] = process.env[k];
});
