/*
 * Builds the two JavaScript texts that the native side runs in the page: one installs
 * window.__ZELVORA__, the other delivers a single event to it. Requests leave through send(),
 * which packs kind, name, args and token into one JSON text, posts it to the WebKit handler and
 * settles a promise from the parsed reply. Events come back through __emit, which looks up
 * callbacks in the listeners map; a download joins both ways by listening on its own random
 * channel name before it sends the request. The install script must run first, and a second run in
 * the same document returns at once.
 */
#include "platform/bridge_script.h"

namespace zelvora::platform {

namespace {

// Injected at document start into our own page's main frame only. The token
// stays inside this closure, so nothing else in the page can post as us.
//
// window.__ZELVORA__:
//   invoke(cmd, args)                   -> Promise<value>, rejects with the error text
//   event.listen(name, cb)              -> Promise<unlisten()>; cb({event, payload})
//   dialog.open(opts)                   -> Promise<null | path | path[]>
//     opts: {title, defaultPath, filters: [{name, extensions}], multiple, directory}
//   dialog.save(opts)                   -> Promise<null | path>
//   dialog.message(text, opts | title)  -> Promise<void>;  opts: {title, kind, okLabel}
//   dialog.ask(text, opts | title)      -> Promise<boolean>; opts: {title, kind, okLabel, cancelLabel}
//   app.getName(), app.getVersion()     -> Promise<string>
//   opener.openUrl(url), opener.revealItemInDir(path)
//   updater.check()                     -> Promise<null | Update>
//     Update: {version, currentVersion, body, date, downloadAndInstall(onEvent)}
//     onEvent({event: 'Started', data: {contentLength}}), ({event: 'Progress', data: {chunkLength}}),
//     ({event: 'Finished'})
//   notification.isPermissionGranted(), requestPermission(), sendNotification({title, body})
//   autostart.enable(), disable(), isEnabled()
//   fs.writeTextFile(path, contents)    -> refused by the capability set
constexpr const char* kScript = R"JS((() => {
  'use strict';
  if (window.__ZELVORA__) return;
  const TOKEN = '@TOKEN@';
  const PROGRESS_PREFIX = 'zelvora:update-progress:';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.zelvora;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);

  function send(kind, name, args) {
    let text;
    try {
      text = JSON.stringify({ kind, name, args: args === undefined ? {} : args, token: TOKEN });
    } catch (err) {
      return Promise.reject(String(err));
    }
    return post(text).then((raw) => {
      const reply = JSON.parse(raw);
      if (reply.ok) return reply.value;
      throw reply.error;
    });
  }
  const svc = (name, args) => send('svc', name, args);

  const listeners = new Map();
  let nextId = 1;
  function addListener(name, cb) {
    const id = nextId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, cb);
    return () => {
      const set = listeners.get(name);
      if (set) set.delete(id);
    };
  }
  function emit(name, payload) {
    const set = listeners.get(name);
    if (!set) return;
    for (const [id, cb] of [...set.entries()]) {
      try {
        cb(name.startsWith(PROGRESS_PREFIX) ? payload : { event: name, id, payload });
      } catch (err) {
        console.error(err);
      }
    }
  }

  function messageOptions(options) {
    if (typeof options === 'string') return { title: options };
    return options && typeof options === 'object' ? options : {};
  }

  function makeUpdate(info) {
    return {
      version: info.version,
      currentVersion: info.currentVersion,
      body: info.body,
      date: info.date,
      downloadAndInstall(onEvent) {
        const id = Math.random().toString(36).slice(2) + Date.now().toString(36);
        const stop = addListener(PROGRESS_PREFIX + id, (event) => {
          if (typeof onEvent === 'function') onEvent(event);
        });
        return svc('updater:download_and_install', { rid: info.rid, channel: id }).then(
          (value) => { stop(); return value; },
          (err) => { stop(); throw err; });
      },
    };
  }

  const api = {
    invoke: (cmd, args) => send('cmd', String(cmd), args === undefined ? {} : args),
    event: Object.freeze({
      listen(name, cb) {
        if (typeof cb !== 'function') return Promise.reject('listener must be a function');
        return svc('event:listen', { event: String(name) }).then(() => addListener(String(name), cb));
      },
    }),
    dialog: Object.freeze({
      open: (options) => svc('dialog:open', options || {}),
      save: (options) => svc('dialog:save', options || {}),
      message: (text, options) =>
        svc('dialog:message', { ...messageOptions(options), message: String(text), buttons: 'ok' })
          .then(() => undefined),
      ask: (text, options) =>
        svc('dialog:message', { ...messageOptions(options), message: String(text), buttons: 'yes_no' })
          .then(Boolean),
    }),
    app: Object.freeze({
      getName: () => svc('app:name'),
      getVersion: () => svc('app:version'),
    }),
    webview: Object.freeze({
      print: () => svc('webview:print'),
    }),
    opener: Object.freeze({
      openUrl: (url) => svc('opener:open_url', { url: String(url) }),
      revealItemInDir: (path) => svc('opener:reveal_item_in_dir', { path: String(path) }),
    }),
    updater: Object.freeze({
      check: () => svc('updater:check').then((info) => (info ? makeUpdate(info) : null)),
    }),
    notification: Object.freeze({
      isPermissionGranted: () => svc('notification:is_permission_granted'),
      requestPermission: () => svc('notification:request_permission'),
      sendNotification: (options) =>
        svc('notification:notify', typeof options === 'string' ? { title: options } : options || {}),
    }),
    autostart: Object.freeze({
      enable: () => svc('autostart:enable'),
      disable: () => svc('autostart:disable'),
      isEnabled: () => svc('autostart:is_enabled'),
    }),
    fs: Object.freeze({
      writeTextFile: (path, contents) => svc('fs:write_text_file', { path: String(path), contents: String(contents) }),
    }),
    // Any other shell service by its permission name, e.g. 'window:inner_size';
    // the capability set decides as for the others.
    service: (name, args) => svc(String(name), args || {}),
  };
  Object.defineProperty(api, '__emit', { value: emit });
  Object.defineProperty(window, '__ZELVORA__', { value: Object.freeze(api), enumerable: false });

  // Links meant for a new window, or clicked with Ctrl or Shift, open in the
  // system's handler instead of the page.
  window.addEventListener('click', (ev) => {
    if (ev.defaultPrevented || ev.button !== 0 || ev.altKey || ev.metaKey) return;
    const link = ev.target instanceof Element ? ev.target.closest('a') : null;
    if (!link || typeof link.href !== 'string' || !link.href) return;
    if (!(link.target === '_blank' || ev.ctrlKey || ev.shiftKey)) return;
    let url;
    try { url = new URL(link.href, window.location.href); } catch (err) { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    ev.preventDefault();
    svc('opener:open_url', { url: url.href }).catch((err) => console.error(err));
  });
})();
)JS";

}  // namespace

// Returns the install script with the token written in place of its placeholder. The token ends up
// between single quotes in JavaScript source and is not escaped here, so it must hold no quote,
// backslash or line break. With "ab12" the line in the script reads const TOKEN = 'ab12'; and
// send() then adds that value to each message.
std::string bridge_script(const std::string& token) {
    // A fresh copy for each call: the constant keeps its placeholder, so a later call can be given
    // another token.
    std::string script = kScript;
    const std::string marker = "@TOKEN@";
    // Replaces the first match, which is enough because the script names the placeholder once. If
    // the spelling here and in the script differed, find() would return npos and replace() would
    // throw std::out_of_range, so change both together.
    script.replace(script.find(marker), marker.size(), token);
    return script;
}

// Both texts are pasted in unchanged and read as JavaScript expressions, so the event name must
// arrive already quoted. The inputs "saved" (quotes included) and {"n":1} give __emit("saved",
// {"n":1}); while a bare saved would be read as a variable. The name must equal the one given to
// event.listen, except that names with the update progress prefix are heard by downloadAndInstall
// and pass their payload on without the {event, id, payload} wrapper.
std::string emit_script(const std::string& event_json, const std::string& payload_json) {
    // The && guard turns the call into a no-op in a document where the API was not installed;
    // without it, reading __emit from undefined would throw. Events are not stored: one that
    // arrives before listen() has had its reply and added the callback is dropped.
    return "window.__ZELVORA__ && window.__ZELVORA__.__emit(" + event_json + ", " + payload_json + ");";
}

}  // namespace zelvora::platform
