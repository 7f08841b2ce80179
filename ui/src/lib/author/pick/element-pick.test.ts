import { describe, expect, it } from 'vitest';
import { pickPayload } from './element-pick';

describe('what a pick reports', () => {
	it('takes the help id and target of the nearest marked ancestors and the catalogue host file', () => {
		document.body.innerHTML = `<div data-tour="navigator-favorites" data-help-id="navigator.favorites">
			<button class="row  row--on" aria-label="Pinned">  Open
			   Settings…  </button></div>`;
		const payload = pickPayload(document.querySelector('button')!, 's1', 'help');
		expect(payload).toEqual({
			sessionId: 's1',
			mode: 'help',
			dataHelpId: 'navigator.favorites',
			helpId: 'navigator.favorites',
			dataTour: 'navigator-favorites',
			tourTargetId: 'navigator-favorites',
			tagName: 'button',
			ariaLabel: 'Pinned',
			className: 'row  row--on',
			textPreview: 'Open Settings…',
			hostFileHint: 'src/lib/explorer/navigator/NavigatorPanel.svelte',
			sourceLoc: null
		});
	});

	it('an unmarked element has no ids and no hint; its text is cut at 80 characters', () => {
		document.body.innerHTML = `<p>${'word '.repeat(40)}</p>`;
		const payload = pickPayload(document.querySelector('p')!, 's2', 'tutorial');
		expect([payload.helpId, payload.tourTargetId, payload.hostFileHint, payload.className]).toEqual([null, null, null, '']);
		expect(payload.textPreview).toHaveLength(80);
	});
});
