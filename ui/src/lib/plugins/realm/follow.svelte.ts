// Watches host state a frame was shown, so the frame's copy follows it.
import { untrack } from 'svelte';
import { cloneable } from './realm-protocol';

/**
 * Calls `onChange` with a plain copy of what `read` gives whenever that copy changes. `shown`: the
 * copy the frame already has, so only later changes are sent. Answers the function that stops it.
 */
export function followPlain(read: () => unknown, onChange: (value: unknown) => void, shown?: unknown): () => void {
	let last = shown === undefined ? undefined : JSON.stringify(cloneable(shown));
	return $effect.root(() => {
		$effect(() => {
			let value: unknown;
			try {
				value = cloneable(read());
			} catch {
				return;
			}
			const text = JSON.stringify(value);
			if (last === undefined) {
				last = text;
				return;
			}
			if (text === last) return;
			last = text;
			untrack(() => onChange(value));
		});
	});
}
