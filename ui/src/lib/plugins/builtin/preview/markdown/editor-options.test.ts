// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { resolveScrivetEditorOptions } from 'scrivet/editor/editor-options';
import { buildScrivetEditorOptions, type ScrivetEditorLayout } from './editor-options';

describe("the block editor's heights per layout", () => {
	it.each([
		['note', '120px', '320px'],
		['page', '240px', undefined],
		['preview', '100%', '100%']
	] as [ScrivetEditorLayout, string, string | undefined][])('%s: at least %s, at most %s', (layout, min, max) => {
		const resolved = resolveScrivetEditorOptions(buildScrivetEditorOptions({ assetBaseUrl: '', spellcheck: false, layout }) as never);
		expect([resolved.minHeight, resolved.maxHeight]).toEqual([min, max]);
	});
});
