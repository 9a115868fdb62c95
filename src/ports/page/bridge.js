// The page half of the bridge, the same in every host. window.__vdh.call(name,
// args) returns a promise that the native side settles later through
// window.__vdh.settle(id, ok, value). The host supplies __VDH_POST__, a function
// (message, fail) that carries one call, {id, method, params} as JSON text, to
// the native side and calls fail(reason) when it cannot.
(function (post) {
  if (window.__vdh) return;
  // Ids stay unique across reloads of the page, whose calls may still be settled.
  var page = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var pending = {};
  var next = 0;
  function settle(id, ok, value) {
    var p = pending[id];
    if (!p) return;
    delete pending[id];
    (ok ? p.resolve : p.reject)(value);
  }
  Object.defineProperty(window, "__vdh", {value: Object.freeze({
    call: function (method, params) {
      var id = page + "-" + (++next);
      return new Promise(function (resolve, reject) {
        pending[id] = {resolve: resolve, reject: reject};
        post(JSON.stringify({id: id, method: method, params: params}),
             function (why) { settle(id, false, why); });
      });
    },
    settle: settle
  })});
})(__VDH_POST__);
