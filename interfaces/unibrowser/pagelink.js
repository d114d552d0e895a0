// The link of a browser window's page to its server: the window hands the page the
// server's port ("ruvport"), the page opens a web socket to it, asks with JSON
// requests and hears JSON replies and "goto_url" routes. While no server answers, the
// page says so in its title and its status line.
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

  function send(request) {
    if (!socket || socket.readyState !== 1) {
      setConnected(false);
      return false;
    }
    request.id = String(++requests);
    socket.send(JSON.stringify(request));
    return true;
  }

  function connect(port) {
    try {
      socket = new WebSocket('ws://127.0.0.1:' + port);
    } catch (e) {
      setConnected(false);
      return;
    }
    socket.onopen = function() {
      setConnected(true);
      send({request: 'listen'});
      onRoute(location.hash, true);
    };
    socket.onclose = function() { setConnected(false); };
    socket.onmessage = function(event) {
      var text = String(event.data);
      try {
        if (text.indexOf('goto_url') === 0)
          onRoute(JSON.parse(text.slice(8)).url || '', true);
        else
          onReply(JSON.parse(text));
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
