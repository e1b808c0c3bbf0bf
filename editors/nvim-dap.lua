-- qel programs in Neovim with nvim-dap: put this in your configuration and
-- set the path of qel-dap to your build.
local dap = require('dap')
vim.filetype.add({ extension = { qel = 'qel' } })
dap.adapters.qel = { type = 'executable', command = vim.fn.expand('~/qel/build/qel-dap') }
dap.configurations.qel = {
  {
    type = 'qel',
    request = 'launch',
    name = 'Debug this qel program',
    program = '${file}',
    cwd = '${workspaceFolder}',
    stopOnEntry = false,
  },
  {
    type = 'qel',
    request = 'launch',
    name = 'Debug this qel program with an input file',
    program = '${file}',
    cwd = '${workspaceFolder}',
    input = function() return vim.fn.input('Input file: ', '', 'file') end,
  },
}
