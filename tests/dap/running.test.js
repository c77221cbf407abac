'use strict';
// A program that runs on: its output arrives as stdout output events while it runs,
// `pause` stops it (a stop like any other, with the reason "pause"), and a disconnect
// while it runs ends it without a stop of its own.

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const { Session, ENGINE_PROGRAMS, within } = require('./support');

const TICKS = path.join(ENGINE_PROGRAMS, 'Ticks.pas');
const FOREVER = path.join(ENGINE_PROGRAMS, 'Forever.pas');

// The first output event whose text holds Text.
function outputWith(s, text) {
    return within(new Promise(resolve => {
        const seen = e => {
            if (e.body.category === 'stdout' && s.output.stdout.includes(text)) {
                s.dc.removeListener('output', seen);
                resolve(e);
            }
        };
        s.dc.on('output', seen);
    }), 30000, `no output '${text}'`);
}

// initialize, launch, configurationDone: the program runs, with no breakpoint.
async function launch(s, args) {
    const initialized = s.dc.waitForEvent('initialized');
    await s.initialize();
    await s.dc.launchRequest(args);
    await initialized;
    await s.dc.configurationDoneRequest();
}

test('a running program is heard and paused', async t => {
    const s = new Session('running');
    t.after(() => s.kill());
    await s.start();

    await t.test('its output comes while it runs', async () => {
        let stopped = false;
        s.dc.once('stopped', () => { stopped = true; });
        const ticked = outputWith(s, 'tick 2\n');
        // 1000 ticks 100 ms apart: it runs far longer than this test.
        await launch(s, { program: TICKS, args: ['1000', '100'] });
        await ticked;
        assert.equal(stopped, false);
        assert.match(s.output.stdout, /^tick 1\ntick 2\n/);
    });

    await t.test('pause stops it, and it goes on from there', async () => {
        const stop = s.nextStop();
        const r = await s.dc.pauseRequest({ threadId: 1 });
        assert.equal(r.success, true);
        const e = await stop;
        assert.equal(e.event, 'stopped');
        assert.equal(e.body.reason, 'pause');
        const stack = await s.dc.stackTraceRequest({ threadId: 1 });
        assert.ok(stack.body.stackFrames.length > 0);
        // Stopped, a pause is refused with its reason.
        await assert.rejects(s.dc.pauseRequest({ threadId: 1 }), /the program is not running/);
        const before = s.output.stdout.length;
        const more = outputWith(s, `tick ${s.output.stdout.split('\n').length}\n`);
        await s.dc.continueRequest({ threadId: 1 });
        await more;
        assert.ok(s.output.stdout.length > before);
        const again = s.nextStop();
        await s.dc.pauseRequest({ threadId: 1 });
        assert.equal((await again).body.reason, 'pause');
    });

    await t.test('it ends with the session', async () => {
        await s.finish();
    });
});

test('a disconnect while the program runs ends it', async t => {
    const s = new Session('running-disconnect');
    t.after(() => s.kill());
    await s.start();
    let stopped = false;
    s.dc.once('stopped', () => { stopped = true; });
    await launch(s, { program: FOREVER });
    await s.finish();
    assert.equal(stopped, false);
});
