import assert from 'node:assert/strict';
import { test } from 'node:test';
import { rawCaller, startQuorex } from '../lib/quorex.mjs';

for (const command of ['invalidate_derived_for_property_cmd', 'invalidate_rollups_for_property_cmd']) {
	test(`${command} answers no changed cells and names the argument it cannot read`, async (t) => {
		const quorex = await startQuorex();
		t.after(quorex.stop);
		const post = await rawCaller(quorex);
		const why = () => `stderr:\n${quorex.stderr()}`;

		for (const args of [
			{ workspacePath: '/no/such/workspace', propertyId: 'p' },
			{ workspacePath: '', propertyId: '0b6f3c1e-2a4d-4e8f-9c10-1d2e3f405162', extra: [1] }
		]) {
			const answer = await post(command, args);
			assert.equal(answer.status, 200, why());
			assert.equal(answer.text, '[]');
		}

		const missing = await post(command, { workspacePath: '/w' });
		assert.notEqual(missing.status, 200);
		assert.match(
			missing.text,
			new RegExp(`invalid args \`propertyId\` for command \`${command}\`: command ${command} missing required key propertyId`)
		);

		const numeric = await post(command, { workspacePath: 5 });
		assert.notEqual(numeric.status, 200);
		assert.match(
			numeric.text,
			new RegExp(`invalid args \`workspacePath\` for command \`${command}\`: invalid type: integer \`5\`, expected a string`)
		);
	});
}
