// Replaces the page's console by a bridge to the application log: "log" says
// nothing, "info" and "error" reach the log. The bridge has only these three.
(() => {
  const send = window[TESSARY_CONSOLE];
  const post = (level, message) => send(JSON.stringify({ level: level, message: String(message) }));
  window.console = {
    log() {},
    info(message) { post('info', message); },
    error(message) { post('error', message); },
  };
})();
