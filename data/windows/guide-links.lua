-- SPDX-FileCopyrightText: The Lumivar developers
-- SPDX-License-Identifier: MIT
-- The guide as HTML beside the program: a link to the other language's guide
-- leads to its HTML file; links within the guide and to the web stay; a link
-- to a file of the source tree (the scripts that make the pictures) keeps its
-- text only, since the package does not carry those files.
function Link(link)
  local target = link.target
  for _, name in ipairs({ "guide.de", "guide" }) do
    local rest = target:match("^" .. name:gsub("%.", "%%.") .. "%.md(.*)$")
    if rest then
      link.target = name .. ".html" .. rest
      return link
    end
  end
  if target:match("^#") or target:match("^%a[%w+.-]*:") then
    return link
  end
  return link.content
end
