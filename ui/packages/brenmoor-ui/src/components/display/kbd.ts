const MAC: Record<string, string> = {
	mod: '⌘',
	ctrl: '⌃',
	alt: '⌥',
	shift: '⇧',
	enter: '↩',
	backspace: '⌫',
	delete: '⌦',
	escape: 'Esc',
	tab: '⇥',
	space: '␣',
	up: '↑',
	down: '↓',
	left: '←',
	right: '→'
};

const OTHER: Record<string, string> = {
	mod: 'Ctrl',
	ctrl: 'Ctrl',
	alt: 'Alt',
	shift: 'Shift',
	enter: 'Enter',
	backspace: 'Backspace',
	delete: 'Del',
	escape: 'Esc',
	tab: 'Tab',
	space: 'Space',
	up: '↑',
	down: '↓',
	left: '←',
	right: '→'
};

/** macOS when the browser's platform says so, and when there is no browser. */
export function isMacPlatform(): boolean {
	if (typeof navigator === 'undefined') return true;
	return navigator.platform.toUpperCase().includes('MAC');
}

export function formatKey(key: string, mac: boolean = isMacPlatform()): string {
	const table = mac ? MAC : OTHER;
	return table[key.toLowerCase()] ?? key.toUpperCase();
}

/** The caps of a combination such as "Mod+Shift+K". */
export function keyCaps(keys: string, mac: boolean = isMacPlatform()): string[] {
	return keys
		.split('+')
		.map((part) => part.trim())
		.filter((part) => part !== '')
		.map((part) => formatKey(part, mac));
}
