// The error box, and what the page says when the program ends.
(function (qv, page) {
    'use strict';
    var $ = page.$;

    qv.errorBox = function (caption, text, wakeUp) {
        qv.state = 'error';
        var box = document.createElement('div');
        box.className = 'qv-dialog qv-error';
        box.setAttribute('role', 'alertdialog');
        var title = document.createElement('div');
        title.className = 'qv-caption';
        title.textContent = caption;
        var body = document.createElement('pre');
        body.textContent = text;
        var ok = document.createElement('button');
        ok.textContent = 'OK';
        // A modal box: the show's keys wait, Enter, Space or Escape close it.
        window.removeEventListener('keydown', page.onKeyDown, true);
        function close() {
            document.removeEventListener('keydown', onBoxKey, true);
            box.remove();
            wakeUp();
        }
        function onBoxKey(e) {
            if (e.key === 'Enter' || e.key === 'Escape' || e.key === ' ') {
                e.preventDefault();
                close();
            }
        }
        ok.addEventListener('click', close);
        document.addEventListener('keydown', onBoxKey, true);
        box.appendChild(title);
        box.appendChild(body);
        box.appendChild(ok);
        boxHost().appendChild(box);
        ok.focus();
    };

    // Full screen shows only the stage: a box anywhere else in the page would be hidden
    // behind it. The box goes where it can be seen, and moves when full screen begins or
    // ends (the request made at "Oki" may be granted only after the box has appeared).
    function boxHost() { return document.fullscreenElement || document.body; }
    document.addEventListener('fullscreenchange', function () {
        var host = boxHost();
        document.querySelectorAll('.qv-error').forEach(function (box) {
            if (box.parentNode === host) return;
            var focused = box.contains(document.activeElement);
            host.appendChild(box);
            if (focused || document.activeElement === document.body) box.querySelector('button').focus();
        });
    });

    // A fatal error or a cancelled dialog ends the program without a show to close.
    qv.onExit = function (code) {
        // Whatever ended the program, the music ends with it.
        qv.audioClose();
        if (qv.state === 'cancelled') {
            page.status('Cancelled: no show.');
            return;
        }
        if (qv.state === 'error') {
            if ($('qv-canvas')) qv.closeCanvas();
            qv.state = 'error';
            page.status('The show stopped on an error.');
            return;
        }
        if (qv.state !== 'ended') page.status('The show has ended.');
    };

    Module['onExit'] = qv.onExit;
    // A crash inside the program: the music must not play on over the message.
    Module['onAbort'] = function (what) {
        qv.audioClose();
        qv.state = 'error';
        page.status('The show stopped: ' + what);
    };
})(QV, qvPage);
