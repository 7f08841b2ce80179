// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { registerPageTabNoteDocumentStores } from '$lib/preview/page-tab-close.logic';
import { builtinModuleProviders } from './modules';

const pageTab = () => builtinModuleProviders().find((p) => p.id === 'quorex.module.page-tab')!;
const note = (isDirty: boolean, autosavePauseReason: string | null = null) => ({ isDirty, autosavePauseReason, finalize: async () => true });

let unregister = () => {};
afterEach(() => unregister());

describe('the Page tab provider', () => {
	const state = { subjectPath: '/w/report.pdf', workspaceRootPath: '/w', contentMode: 'page' };

	it.each([
		['a clean note', note(false), true],
		['unsaved note text', note(true), false],
		['a note paused by a conflict', note(false, 'conflict'), false]
	])('lets a new Page replace a tab with %s: %s', (_what, doc, replaceable) => {
		unregister = registerPageTabNoteDocumentStores({ fileNote: () => doc });
		expect(pageTab().canReplaceCenterTab?.(state)).toBe(replaceable);
	});

	it('replaces a tab without a subject', () => {
		expect(pageTab().canReplaceCenterTab?.({ subjectPath: '' })).toBe(true);
	});
});
