// The link of a browser window's page to its server: the window hands the page the
// server's port and its token ("ruvport"), the page opens a web socket to it with the
// token, names itself the listener, and sends requests as a selector, a blank, a request
// id and the request's text; every answer is {"id": selector or notice, "data": {...}}.
// While no server answers, the page says so in its title and its status line.
function PageLink(title, onReply, onRoute) {
  var socket = null;
  var requests = 0;
  var statusLine = document.getElementById('status');
  var unanswered = 'No server answers: the ' + title.toLowerCase() + "'s service is not running.";

  function setConnected(on) {
    document.title = on ? title : title + ' (no server)';
    statusLine.textContent = on ? '' : unanswered;
    statusLine.style.display = on ? 'none' : 'block';
  }

  // Sends "selector id text"; the text is the rest of the request's first line.
  function send(selector, text) {
    if (!socket || socket.readyState !== 1) {
      setConnected(false);
      return false;
    }
    var line = String(text === undefined ? '' : text).split('\n')[0];
    socket.send(selector + ' ' + String(++requests) + (line ? ' ' + line : ''));
    return true;
  }

  function connect(port) {
    if (socket) socket.close();
    try {
      socket = new WebSocket('ws://127.0.0.1:' + port + '/?token=' + encodeURIComponent(window.ruvtoken || ''));
    } catch (e) {
      socket = null;
      setConnected(false);
      return;
    }
    var mine = socket;
    socket.onopen = function() {
      setConnected(true);
      mine.send('listener');
      onRoute(location.hash, true);
    };
    socket.onclose = function() { if (socket === mine) setConnected(false); };
    socket.onmessage = function(event) {
      try {
        var envelope = JSON.parse(String(event.data));
        if (envelope.id === 'goto_url') {
          var url = (envelope.data && envelope.data.url) || '';
          var at = url.indexOf('#');
          onRoute(at < 0 ? '' : url.slice(at), true);
        } else {
          onReply(envelope.id, envelope.data || {});
        }
      } catch (e) {}
    };
  }

  setConnected(false);
  window.addEventListener('hashchange', function() { onRoute(location.hash, socket && socket.readyState === 1); });
  window.addEventListener('ruvport', function(e) { connect(e.detail); });
  if (window.ruvport !== undefined) connect(window.ruvport);
  onRoute(location.hash, false);
  return {send: send};
}

// A route's text with its escapes decoded; a broken escape leaves the text as it came.
function routeText(text) {
  try {
    return decodeURIComponent(text);
  } catch (e) {
    return text;
  }
}

// A row of a page's list: the name, and under it a detail in small grey type.
function listItem(name, detail) {
  var li = document.createElement('li');
  li.textContent = name || '';
  var small = document.createElement('div');
  small.className = 'detail';
  small.textContent = detail || '';
  li.appendChild(small);
  return li;
}
