'use strict';
// Input that is no request, written as raw bytes: a broken header, invalid JSON, a
// request without its command and arguments missing or of another kind are reported
// on standard error, answered where they carry a sequence number, and the adapter
// goes on; an unknown request gets an error response; closing the input ends the
// adapter, gdb and the program.

const assert = require('node:assert/strict');
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { ADAPTER, EXAMPLES, within, leftovers } = require('./support');

class RawClient {
    constructor(tmp) {
        this.proc = cp.spawn(ADAPTER, [], { env: { ...process.env, TMPDIR: tmp } });
        this.stderr = '';
        this.proc.stderr.on('data', d => { this.stderr += d; });
        this.exited = new Promise(resolve => this.proc.once('exit', code => resolve(code)));
        this.buffer = Buffer.alloc(0);
        this.messages = [];
        this.waiting = [];
        this.proc.stdout.on('data', d => {
            this.buffer = Buffer.concat([this.buffer, d]);
            for (;;) {
                const end = this.buffer.indexOf('\r\n\r\n');
                if (end < 0)
                    return;
                const length = Number(/Content-Length: (\d+)/.exec(this.buffer.subarray(0, end))[1]);
                if (this.buffer.length < end + 4 + length)
                    return;
                this.messages.push(JSON.parse(this.buffer.subarray(end + 4, end + 4 + length)));
                this.buffer = this.buffer.subarray(end + 4 + length);
                this.waiting = this.waiting.filter(w => !w());
            }
        });
    }

    write(bytes) {
        this.proc.stdin.write(bytes);
    }

    send(message) {
        const body = Buffer.from(JSON.stringify(message));
        this.write(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]));
    }

    // The first message that Pred takes, waiting at most 30 s.
    expect(pred, what) {
        return within(new Promise(resolve => {
            const check = () => {
                const m = this.messages.find(pred);
                if (m)
                    resolve(m);
                return m !== undefined;
            };
            if (!check())
                this.waiting.push(check);
        }), 30000, `no ${what}`);
    }

    response(seq) {
        return this.expect(m => m.type === 'response' && m.request_seq === seq, `response to ${seq}`);
    }
}

function tmpFolder() {
    return fs.mkdtempSync(path.join(os.tmpdir(), 'lumivex-dap-test-'));
}

test('malformed messages are reported and the adapter goes on', async t => {
    const tmp = tmpFolder();
    const c = new RawClient(tmp);
    t.after(() => c.proc.kill('SIGKILL'));

    c.write('Content-Length: abc\r\n\r\n');
    c.write('Content-Length: 12\r\n\r\n{"seq": 2, "');
    c.send({ seq: 3, type: 'request' });
    c.send({ seq: 4, type: 'request', command: 'frobnicate' });
    c.send({ seq: 5, type: 'request', command: 'launch', arguments: {} });
    c.send({ seq: 6, type: 'request', command: 'launch', arguments: { program: 42 } });
    c.send({ seq: 7, type: 'request', command: 'stackTrace', arguments: { threadId: 1 } });
    c.send({ seq: 8, type: 'request', command: 'initialize', arguments: { adapterID: 'x' } });

    assert.equal((await c.response(3)).message, 'a request without a "command"');
    assert.equal((await c.response(4)).message, "unknown request 'frobnicate'");
    assert.equal((await c.response(5)).message, "launch: the argument 'program' is missing");
    assert.equal((await c.response(6)).message, "launch: the argument 'program' must be a string");
    assert.equal((await c.response(7)).message,
                 'stackTrace: no program is being debugged (launch one)');
    const init = await c.response(8);
    assert.equal(init.success, true);
    assert.equal(init.body.supportsConfigurationDoneRequest, true);
    assert.ok(!c.messages.some(m => m.request_seq === 2), 'the invalid JSON was answered');

    c.proc.stdin.end();
    assert.equal(await within(c.exited, 10000, 'the adapter did not exit at the end of its input'), 0);
    assert.match(c.stderr, /lumivex-dap: skipped a Content-Length that is no number: Content-Length: abc/);
    assert.match(c.stderr, /lumivex-dap: a message that is no JSON: /);
    assert.match(c.stderr, /lumivex-dap: a request without a "command"/);
    assert.match(c.stderr, /lumivex-dap: launch: the argument 'program' is missing\n/);
    assert.match(c.stderr, /lumivex-dap: launch: the argument 'program' must be a string\n/);
    assert.doesNotMatch(c.stderr, /stackTrace: no program/, 'a refusal is no malformed message');
    assert.deepEqual(leftovers(tmp), []);
    fs.rmSync(tmp, { recursive: true, force: true });
});

test('closing the input while a program is stopped ends gdb and the program', async t => {
    const tmp = tmpFolder();
    const c = new RawClient(tmp);
    t.after(() => c.proc.kill('SIGKILL'));
    const greeting = path.join(EXAMPLES, 'Greeting.pas');
    c.send({ seq: 1, type: 'request', command: 'initialize', arguments: { adapterID: 'x' } });
    c.send({ seq: 2, type: 'request', command: 'launch', arguments: { program: greeting } });
    c.send({ seq: 3, type: 'request', command: 'setBreakpoints',
             arguments: { source: { path: greeting }, breakpoints: [{ line: 24 }] } });
    c.send({ seq: 4, type: 'request', command: 'configurationDone' });
    await c.expect(m => m.type === 'event' && m.event === 'stopped', 'stop');
    assert.notDeepEqual(leftovers(tmp), []);

    c.proc.stdin.end();
    assert.equal(await within(c.exited, 10000, 'the adapter did not exit at the end of its input'), 0);
    assert.deepEqual(leftovers(tmp), []);
    assert.deepEqual(fs.readdirSync(tmp), []);
    fs.rmSync(tmp, { recursive: true, force: true });
});

test('an answer bound that is no number of milliseconds is a usage error', () => {
    for (const bound of ['soon', '0', '3600001', '']) {
        const r = cp.spawnSync(ADAPTER, [], { env: { ...process.env, LUMIVEX_ANSWER_BOUND: bound },
                                              input: '', timeout: 10000 });
        assert.equal(r.status, 2, bound);
        assert.match(r.stderr.toString(),
                     new RegExp(`^lumivex-dap: LUMIVEX_ANSWER_BOUND must be a number of milliseconds from 1 to 3600000, got '${bound}'\n`));
    }
});
