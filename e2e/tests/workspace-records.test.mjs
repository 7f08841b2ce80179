import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openMainPage, sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();

/** Posts JSON arguments from the page and answers the status and the reply text. */
function post(page, name, args) {
	return page.evaluate(
		async ([name, args]) => {
			const res = await fetch('/ipc/' + name, {
				method: 'POST',
				headers: { 'Content-Type': 'application/json' },
				body: JSON.stringify(args),
				credentials: 'same-origin'
			});
			return { status: res.status, text: await res.text() };
		},
		[name, args]
	);
}

for (const command of ['invalidate_derived_for_property_cmd', 'invalidate_rollups_for_property_cmd']) {
	test(`${command} answers no changed cells and names the argument it cannot read`, async (t) => {
		const { page, why } = await openMainPage(t, browser(), { ready: false });

		for (const args of [
			{ workspacePath: '/no/such/workspace', propertyId: 'p' },
			{ workspacePath: '', propertyId: '0b6f3c1e-2a4d-4e8f-9c10-1d2e3f405162', extra: [1] }
		]) {
			const answer = await post(page, command, args);
			assert.equal(answer.status, 200, why());
			assert.equal(answer.text, '[]');
		}

		const missing = await post(page, command, { workspacePath: '/w' });
		assert.notEqual(missing.status, 200);
		assert.match(
			missing.text,
			new RegExp(`invalid args \`propertyId\` for command \`${command}\`: command ${command} missing required key propertyId`)
		);

		const numeric = await post(page, command, { workspacePath: 5 });
		assert.notEqual(numeric.status, 200);
		assert.match(
			numeric.text,
			new RegExp(`invalid args \`workspacePath\` for command \`${command}\`: invalid type: integer \`5\`, expected a string`)
		);
	});
}
