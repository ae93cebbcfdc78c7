// Runs at the creation of every document in the kiosk window, before the page's own scripts.
// It makes the page behave like part of a terminal: no translation offer, no spell-check
// underlining, no autofill lists, no selection outside fields, no Ctrl+wheel zoom, no file
// drops outside drop zones, and no new windows or tabs. The document element may not exist
// yet when this runs, so everything that needs it is repeated once the document is parsed.
;(function () {
  'use strict'
  if (window.__tqNative) return
  window.__tqNative = 1

  var doc = document
  var css =
    'html,body{-webkit-user-select:none;user-select:none;-webkit-tap-highlight-color:transparent;overscroll-behavior:none}' +
    'input,textarea,select,[contenteditable],[contenteditable] *,pre,code,.selectable,.selectable *{-webkit-user-select:text;user-select:text}' +
    'img,a{-webkit-user-drag:none}'

  function markRoot() {
    var root = doc.documentElement
    if (!root) return
    root.setAttribute('translate', 'no')
    root.classList.add('notranslate')
    root.spellcheck = false
  }

  // Fields the page wrote an autocomplete attribute for (even an empty one) keep it.
  function noAutofill(el) {
    if (
      el &&
      (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA') &&
      !el.hasAttribute('autocomplete')
    )
      el.setAttribute('autocomplete', 'off')
  }

  function same(u) {
    try {
      return new URL(u, location.href).origin === location.origin
    } catch {
      return false
    }
  }

  // Event targets can be text nodes; climb to the element that holds them.
  function elementOf(node) {
    if (!node) return null
    return node.nodeType === 1 ? node : node.parentElement || null
  }

  function ready() {
    markRoot()
    var parent = doc.head || doc.documentElement
    if (!parent) return
    var style = doc.createElement('style')
    style.textContent = css
    parent.appendChild(style)
    if (!doc.querySelector('meta[name=google][content=notranslate]')) {
      var meta = doc.createElement('meta')
      meta.name = 'google'
      meta.content = 'notranslate'
      parent.appendChild(meta)
    }
    Array.prototype.forEach.call(doc.querySelectorAll('input,textarea'), noAutofill)
  }

  markRoot()
  doc.addEventListener(
    'focusin',
    function (e) {
      noAutofill(e.target)
    },
    true,
  )
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', ready)
  else ready()

  window.addEventListener(
    'wheel',
    function (e) {
      if (e.ctrlKey) e.preventDefault()
    },
    { passive: false },
  )

  // A file dropped anywhere but a file input or a [data-drop] zone would make the window
  // navigate to it.
  function dropGuard(e) {
    var el = elementOf(e.target)
    if (!(el && el.closest('input[type=file],[data-drop]'))) e.preventDefault()
  }
  window.addEventListener('dragover', dropGuard)
  window.addEventListener('drop', dropGuard)

  window.open = function (u) {
    if (u && same(u)) location.href = u
    return null
  }

  // Links that would open a new window or tab stay in this one when they are ours and go
  // nowhere otherwise; every other click keeps its normal behaviour.
  doc.addEventListener(
    'click',
    function (e) {
      var el = elementOf(e.target)
      var link = el && el.closest('a[href]')
      if (!link) return
      if (link.getAttribute('target') !== '_blank' && !e.ctrlKey && !e.shiftKey && !e.metaKey)
        return
      e.preventDefault()
      var href = typeof link.href === 'string' ? link.href : link.getAttribute('href')
      if (same(href)) location.href = href
    },
    true,
  )

  doc.addEventListener(
    'auxclick',
    function (e) {
      if (e.button === 1) e.preventDefault()
    },
    true,
  )
})()
