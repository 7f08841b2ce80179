// The Shortcuts page's rules: search, recorded combination texts, reserved combinations and slot lists.
import type { ShortcutRegistration, ShortcutSection } from '$lib/app/shortcuts/shortcut-manager';
import { canonicalizeShortcut, parseShortcut, type ShortcutPlatform } from '$lib/app/shortcuts/shortcut-parser';
import { formatModifiersOnly, formatShortcut } from '$lib/app/shortcuts/shortcut-display';

/** Combinations the system keeps for itself, in canonical form. */
export const RESERVED_SHORTCUTS: ReadonlySet<string> = new Set(['meta+q', 'meta+tab', 'alt+tab', 'ctrl+alt+delete']);

const MODIFIER_KEYS = new Set(['Control', 'Alt', 'Shift', 'Meta', 'CapsLock']);
const PRIMARY_PARTS = new Set(['cmd', 'command', 'cmdorctrl', 'commandorcontrol', 'meta', 'super', 'win']);

/** Parts of a binding that the kit's key caps do not name the same way. */
export const KBD_KEY_MAP: Readonly<Record<string, string>> = {
	arrowup: 'up',
	arrowdown: 'down',
	arrowleft: 'left',
	arrowright: 'right'
};

export function filterShortcutSections(sections: ShortcutSection[], search: string): ShortcutSection[] {
	if (search.trim() === '') return sections;
	const needle = search.toLowerCase();
	const keeps = (r: { id: string; label: string; description?: string }) =>
		r.label.toLowerCase().includes(needle) ||
		(r.description ?? '').toLowerCase().includes(needle) ||
		r.id.toLowerCase().includes(needle);
	return sections
		.map((s) => ({
			...s,
			subsections: s.subsections
				.map((sub) => ({ ...sub, registrations: sub.registrations.filter(keeps) }))
				.filter((sub) => sub.registrations.length > 0)
		}))
		.filter((s) => s.subsections.length > 0);
}

/** One row of the page: actions of one name and the same default keys are one command to a person
 * (Move to Trash for one item and for many), shown and changed together. */
export interface ShortcutRow {
	reg: ShortcutRegistration;
	ids: string[];
}

export function shortcutRows(registrations: readonly ShortcutRegistration[]): ShortcutRow[] {
	const rows = new Map<string, ShortcutRow>();
	for (const reg of registrations) {
		const key = `${reg.label}\0${JSON.stringify(reg.defaults ?? [])}`;
		const row = rows.get(key);
		if (row) row.ids.push(reg.id);
		else rows.set(key, { reg, ids: [reg.id] });
	}
	return [...rows.values()];
}

export function emptyShortcutsText(search: string): string {
	return search.trim() !== '' ? `No shortcuts match "${search}"` : 'No shortcuts registered';
}

/** The kit's key-cap text of a binding: the primary modifier as "mod", arrows by the kit's names. */
export function bindingKeys(binding: string): string {
	return binding
		.split('+')
		.map((part) => {
			const lower = part.trim().toLowerCase();
			if (PRIMARY_PARTS.has(lower)) return 'mod';
			return KBD_KEY_MAP[lower] ?? part.trim();
		})
		.join('+');
}

export interface RecordedKey {
	key: string;
	ctrlKey: boolean;
	altKey: boolean;
	shiftKey: boolean;
	metaKey: boolean;
}

/** "Ctrl", "Alt", "Shift", "Cmd", then the key: one character upper-cased, others as the browser names them. */
export function combinationText(event: RecordedKey): string {
	const parts: string[] = [];
	if (event.ctrlKey) parts.push('Ctrl');
	if (event.altKey) parts.push('Alt');
	if (event.shiftKey) parts.push('Shift');
	if (event.metaKey) parts.push('Cmd');
	parts.push(event.key.length === 1 ? event.key.toUpperCase() : event.key);
	return parts.join('+');
}

export function isReservedShortcut(text: string, platform: ShortcutPlatform): boolean {
	return RESERVED_SHORTCUTS.has(canonicalizeShortcut(parseShortcut(text, platform)));
}

export type RecorderStep =
	| { kind: 'cancel' }
	| { kind: 'hint'; text: string }
	| { kind: 'conflict'; label: string }
	| { kind: 'set'; text: string };

/** What one key press in the recorder does. `holder` names the action holding a combination, this one included. */
export function recorderStep(event: RecordedKey, platform: ShortcutPlatform, holder: (text: string) => string | null): RecorderStep {
	if (event.key === 'Escape') return { kind: 'cancel' };
	if (MODIFIER_KEYS.has(event.key)) return { kind: 'hint', text: formatModifiersOnly(event, platform) };
	const text = combinationText(event);
	if (isReservedShortcut(text, platform)) return { kind: 'hint', text: `${formatShortcut(text, platform)} is reserved` };
	const label = holder(text);
	if (label !== null) return { kind: 'conflict', label };
	return { kind: 'set', text };
}

/** The override list after putting `value` (or nothing) into a slot of the shown bindings. */
export function setSlot(bindings: readonly string[], slot: number, value: string | null): (string | null)[] {
	const list: (string | null)[] = [...bindings];
	while (list.length < slot) list.push(null);
	list[slot] = value;
	return list;
}

/** The override list after emptying a slot: empty entries at the end go, those inside stay. */
export function removeSlot(bindings: readonly (string | null)[], slot: number): (string | null)[] {
	const list = [...bindings];
	if (slot < list.length) list[slot] = null;
	while (list.length > 0 && list[list.length - 1] === null) list.pop();
	return list;
}
