'use strict';
// What the tests of lumivex-dap share: an independent client on a fresh adapter, with
// a private temporary folder so that whatever the session leaves behind (a build
// folder, gdb, the program) is found, and every wait bounded.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const ADAPTER = process.env.LUMIVEX_DAP;
const LOGS = process.env.LUMIVEX_DAP_LOGS || os.tmpdir();
const EXAMPLES = process.env.LUMIVEX_EXAMPLES;
const ENGINE_PROGRAMS = process.env.LUMIVEX_DEBUGGER_PROGRAMS;
const PROGRAMS = path.join(__dirname, 'programs');

// A promise's result, or a failure naming what did not come within Ms.
function within(promise, ms, what) {
    let timer;
    return Promise.race([
        promise,
        new Promise((_, reject) => {
            timer = setTimeout(() => reject(new Error(`${what} within ${ms} ms`)), ms);
        }),
    ]).finally(() => clearTimeout(timer));
}

// The processes whose command line names the folder: gdb names the program it
// debugs, which is built there.
function leftovers(folder) {
    const found = [];
    for (const pid of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(pid))
            continue;
        try {
            const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
            if (cmdline.includes(folder))
                found.push(`${pid}: ${cmdline.replace(/\0/g, ' ')}`);
        } catch {
            // gone while we looked
        }
    }
    return found;
}

class Session {
    constructor(name) {
        this.tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivex-dap-test-'));
        this.log = path.join(LOGS, `${name}.log`);
        fs.rmSync(this.log, { force: true });
        this.dc = new DebugClient(ADAPTER, `--log=${this.log}`, 'lumivex',
                                  { env: { ...process.env, TMPDIR: this.tmp } });
        this.dc.defaultTimeout = 30000;
        this.windows = [];
        this.output = { stdout: '', console: '' };
        this.invalidated = 0;
        this.dc.on('lumivex/window', e => this.windows.push(e.body));
        this.dc.on('output', e => { this.output[e.body.category] += e.body.output; });
        this.dc.on('invalidated', () => { this.invalidated += 1; });
    }

    async start() {
        await this.dc.start();
        this.adapter = this.dc._adapterProcess;
        this.exited = new Promise(resolve => this.adapter.once('exit', code => resolve(code)));
    }

    async initialize() {
        return this.dc.initializeRequest({
            adapterID: 'lumivex', linesStartAt1: true, columnsStartAt1: true, pathFormat: 'path',
            supportsInvalidatedEvent: true,
        });
    }

    // initialize, launch, breakpoints, configurationDone: the first stop's event (or
    // the exited one when the program ends first).
    async launchTo(args, breakpoints = {}) {
        const initialized = this.dc.waitForEvent('initialized');
        await this.initialize();
        await this.dc.launchRequest(args);
        await initialized;
        for (const [source, lines] of Object.entries(breakpoints))
            await this.dc.setBreakpointsRequest({ source: { path: source },
                                                  breakpoints: lines.map(line => ({ line })) });
        const stop = this.nextStop();
        await this.dc.configurationDoneRequest();
        return stop;
    }

    // The next stopped or terminated event.
    nextStop() {
        return within(new Promise(resolve => {
            const stopped = e => { this.dc.removeListener('terminated', ended); resolve(e); };
            const ended = e => { this.dc.removeListener('stopped', stopped); resolve(e); };
            this.dc.once('stopped', stopped);
            this.dc.once('terminated', ended);
        }), 30000, 'no stop');
    }

    async step(request) {
        const stop = this.nextStop();
        await this.dc[`${request}Request`]({ threadId: 1 });
        return stop;
    }

    async evaluate(expression, context, extra = {}) {
        const r = await this.dc.evaluateRequest({ expression, context, frameId: 1, ...extra });
        return r.body;
    }

    async variables(reference, extra = {}) {
        const r = await this.dc.variablesRequest({ variablesReference: reference, ...extra });
        return r.body.variables;
    }

    // name -> value of a variables list
    async values(reference, extra = {}) {
        return Object.fromEntries((await this.variables(reference, extra)).map(v => [v.name, v.value]));
    }

    async scope(frameId, name) {
        const r = await this.dc.scopesRequest({ frameId });
        return r.body.scopes.find(s => s.name === name).variablesReference;
    }

    // Disconnect; the adapter leaves with 0 and nothing it started is left.
    async finish() {
        await this.dc.disconnectRequest({});
        const code = await within(this.exited, 10000, 'the adapter did not exit after disconnect');
        assert.equal(code, 0);
        this.assertClean();
    }

    assertClean() {
        assert.deepEqual(leftovers(this.tmp), []);
        assert.deepEqual(fs.readdirSync(this.tmp), []);
        fs.rmSync(this.tmp, { recursive: true, force: true });
    }

    kill() {
        if (this.adapter && this.adapter.exitCode === null)
            this.adapter.kill('SIGKILL');
    }
}

module.exports = { Session, within, leftovers, ADAPTER, EXAMPLES, ENGINE_PROGRAMS, PROGRAMS };
