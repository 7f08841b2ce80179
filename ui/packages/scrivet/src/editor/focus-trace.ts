// A developer's trace of focus and caret events in the block editor. Off unless the window flag or
// the storage key turns it on; nothing in the editor depends on it.
export const LOG_LIMIT = 400;
export const FOCUS_TRACE_STORAGE_KEY = 'scrivet:focus-trace';
const PREFIX = '[scrivet:focus]';

export interface FocusTraceEntry {
	seq: number;
	ms: number;
	event: string;
	ae: string;
	[detail: string]: unknown;
}

type TraceWindow = Window & {
	__SCRIVET_FOCUS_TRACE?: boolean;
	__SCRIVET_FOCUS_TRACE_LOG?: FocusTraceEntry[];
	enableScrivetFocusTrace?: (on?: boolean) => void;
	disableScrivetFocusTrace?: () => void;
	dumpScrivetFocusTrace?: () => void;
	clearScrivetFocusTrace?: () => void;
};

let log: FocusTraceEntry[] = [];
let seq = 0;

const win = (): TraceWindow | null => (typeof window === 'undefined' ? null : (window as TraceWindow));

// The stored switch, read once a page (every key asks for it), then kept by `enableFocusTrace` and
// by another page's change of it.
let stored: boolean | null = null;

function readStored(w: TraceWindow): boolean {
	if (stored !== null) return stored;
	try {
		stored = w.localStorage?.getItem(FOCUS_TRACE_STORAGE_KEY) === '1';
	} catch {
		stored = false;
	}
	w.addEventListener?.('storage', (e) => {
		if (e.key === FOCUS_TRACE_STORAGE_KEY || e.key === null) stored = e.newValue === '1';
	});
	return stored;
}

export function isFocusTraceEnabled(): boolean {
	const w = win();
	if (!w) return false;
	if (w.__SCRIVET_FOCUS_TRACE === true) return true;
	return readStored(w);
}

export function describeActiveElement(): string {
	if (typeof document === 'undefined') return '(no-document)';
	const el = document.activeElement;
	if (!el) return '(none)';
	if (el === document.body) return 'body';
	let out = el.tagName.toLowerCase();
	if (el.id) out += `#${el.id}`;
	const classes = [...el.classList].slice(0, 2);
	if (classes.length) out += `.${classes.join('.')}`;
	const surface = el.getAttribute('data-md-inline-surface');
	if (surface !== null) out += `[surface=${surface}]`;
	return out;
}

export function focusTrace(event: string, detail: Record<string, unknown> = {}): void {
	if (!isFocusTraceEnabled()) return;
	const now = typeof performance !== 'undefined' && typeof performance.now === 'function' ? Math.round(performance.now()) : 0;
	const entry: FocusTraceEntry = { seq: ++seq, ms: now, event, ...detail, ae: describeActiveElement() };
	log.push(entry);
	if (log.length > LOG_LIMIT) log.shift();
	const w = win();
	if (w) w.__SCRIVET_FOCUS_TRACE_LOG = log;
	console.debug(PREFIX, entry);
}

export function getFocusTraceLog(): readonly FocusTraceEntry[] {
	return log;
}

export function clearFocusTraceLog(): void {
	log = [];
	seq = 0;
	const w = win();
	if (w) w.__SCRIVET_FOCUS_TRACE_LOG = log;
}

export function dumpFocusTrace(): void {
	console.group(`${PREFIX} dump`);
	console.table(log.map(({ seq: s, ms, event, ...rest }) => ({ seq: s, ms, event, ...rest })));
	console.groupEnd();
}

export function enableFocusTrace(on = true): void {
	const w = win();
	if (!w) return;
	w.__SCRIVET_FOCUS_TRACE = on;
	readStored(w);
	stored = on;
	try {
		if (on) w.localStorage?.setItem(FOCUS_TRACE_STORAGE_KEY, '1');
		else w.localStorage?.removeItem(FOCUS_TRACE_STORAGE_KEY);
	} catch {
		// Storage may be refused; the window flag still holds.
	}
	if (on) focusTrace('trace.enabled', { hint: `Reload or reproduce; filter console on ${PREFIX}` });
	else {
		// Written while still on, so the switch itself shows in the log.
		w.__SCRIVET_FOCUS_TRACE = true;
		focusTrace('trace.disabled');
		w.__SCRIVET_FOCUS_TRACE = false;
	}
}

let installed = false;

export function installFocusTraceGlobals(): void {
	const w = win();
	if (!w || installed) return;
	installed = true;
	w.enableScrivetFocusTrace = (on = true) => enableFocusTrace(on);
	w.disableScrivetFocusTrace = () => enableFocusTrace(false);
	w.dumpScrivetFocusTrace = dumpFocusTrace;
	w.clearScrivetFocusTrace = clearFocusTraceLog;
}
