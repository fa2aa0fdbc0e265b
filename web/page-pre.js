// The page's file system: the packaged content at /content and the player's data in /data, a
// mount of the browser's IndexedDB. The stored files are loaded before main starts; every
// committed save copies the folder back (engine/platform/PlatformWeb.cpp).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['QM_CONTENT_DIR'] = '/content';
  ENV['XDG_DATA_HOME'] = '/data';
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('qm-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('The saved progress could not be read from the browser storage: ' + err);
    Module['qmDataMounted'] = true;
    removeRunDependency('qm-data');
  });
});
